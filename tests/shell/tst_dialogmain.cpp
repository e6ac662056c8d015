#include "support/grab.h"
#include "support/listfixture.h"
#include "support/modalhandler.h"
#include "support/noticewatch.h"

#include "app/appglobals.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicecache.h"
#include "device/devicestate.h"
#include "device/discovery.h"
#include "device/firmwarecheck.h"
#include "device/linkcontrols.h"
#include "device/list/dialogchange.h"
#include "device/setters.h"
#include "device/slotrecords.h"
#include "device/upgraderecord.h"
#include "device/worker.h"
#include "device/writer.h"
#include "pages/device/dialog.h"
#include "pages/macro/macroflags.h"
#include "pages/settings/updataparam.h"
#include "pages/settings/updaterepair.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/registry.h"
#include "shell/dialogmain.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The windows on screen that show the notice of a finished cut change, found
// by its text in the current language.
QList<QWidget *> cutFinishedNotices()
{
    const QString text = catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogCutFinished"), languageIndex);
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const auto *label = w->findChild<QLabel *>(QStringLiteral("label"));
        if (w->isVisible() && label && label->text() == text)
            found << w;
    }
    return found;
}

// Tells the window that a cut change was finished. False when the window
// held the caller in a loop of its own until the notice closed (the notice
// is closed then, so the test goes on to fail instead of hanging).
bool tellCutFinished()
{
    bool held = false;
    // Runs only in a loop entered before the emit returns: the context goes
    // with this call.
    QObject during;
    QTimer::singleShot(0, &during, [&] {
        held = true;
        for (QWidget *w : cutFinishedNotices())
            w->close();
    });
    emit WriteNotices::instance()->cutChangeFinished();
    return !held;
}

// The notices the program raises of its own, in the rows below: the five
// the writer tells the window of, the offline notice, and the not-saved
// notice of a page.
enum class OwnNotice {
    Finished,
    SlotMayHaveChanged,
    Dropped,
    NoteNotSaved,
    SlotRecordsNotSaved,
    Offline,
    PageNotSaved
};

// The two that hold their caller in a loop of their own until they close.
bool holdsTheCaller(OwnNotice notice)
{
    return notice == OwnNotice::Offline || notice == OwnNotice::PageNotSaved;
}

void tellWindow(OwnNotice notice, QWidget *window)
{
    switch (notice) {
    case OwnNotice::Finished:
        emit WriteNotices::instance()->cutChangeFinished();
        break;
    case OwnNotice::SlotMayHaveChanged:
        emit WriteNotices::instance()->slotMayHaveChanged(1, 5);
        break;
    case OwnNotice::Dropped:
        emit WriteNotices::instance()->cutChangeDropped();
        break;
    case OwnNotice::NoteNotSaved:
        emit WriteNotices::instance()->noteNotSaved();
        break;
    case OwnNotice::SlotRecordsNotSaved:
        emit WriteNotices::instance()->slotRecordsNotSaved();
        break;
    case OwnNotice::Offline:
        emit PostMsg::instance()->SigMouseOffLineo(0);
        break;
    case OwnNotice::PageNotSaved:
        // As the device page tells of its copy of the mouse's settings.
        showNotSavedNotice(NotSaved::DeviceCopy, window);
        break;
    }
}

// The offline notice is for a mouse that is silent behind its receiver:
// one that answers would have the window close it on its own.
struct SilentMouse
{
    SilentMouse()
    {
        hidusb::sim::loadDefaultScenario();
        DeviceAllInfo open;
        open.path = hidusb::sim::pathOf(QStringLiteral("receiver"));
        currentDevice = open;
        hidusb::sim::sleep(QStringLiteral("mouse"));
    }
    ~SilentMouse()
    {
        offlinePending = false;
        restartPending = false;
        currentDevice = DeviceAllInfo();
        hidusb::sim::loadDefaultScenario();
    }
};

// Raises `notice` over `window` and runs `then` once it is open. A notice
// that holds its caller runs `then` in its own loop, and is closed after it
// should `then` have left it open; `others` are the dialogs on screen that
// are not the notice.
void raiseNotice(OwnNotice notice, QWidget *window, const QList<QDialog *> &others, const std::function<void()> &then);

// The rows of a click on each notice the program raises of its own, over a
// modal `dialog` open before the notice or opened after it, on OK and on
// the close button; `firstColumn` names the column that says which.
void addNoticeRows(const char *firstColumn, const char *dialog)
{
    QTest::addColumn<OwnNotice>("notice");
    QTest::addColumn<bool>(firstColumn);
    QTest::addColumn<QString>("button");
    const struct
    {
        OwnNotice notice;
        const char *name;
    } notices[] = {{OwnNotice::Finished, "finished change"},
                   {OwnNotice::SlotMayHaveChanged, "profile may have changed"},
                   {OwnNotice::Dropped, "dropped change"},
                   {OwnNotice::NoteNotSaved, "note not saved"},
                   {OwnNotice::SlotRecordsNotSaved, "profiles' copy not saved"},
                   {OwnNotice::Offline, "mouse offline"},
                   {OwnNotice::PageNotSaved, "page's copy not saved"}};
    for (const auto &n : notices)
        for (const bool first : {true, false})
            for (const char *button : {"NewHong", "CloseButton"})
                QTest::addRow("%s, %s %s, %s", n.name, dialog, first ? "open first" : "opened after",
                              button == QLatin1String("NewHong") ? "OK" : "x")
                    << n.notice << first << QString::fromLatin1(button);
}

// The notices on screen but those in `before`: every visible window but
// the main window and the device's wait notice.
QList<QDialog *> openNotices(const QList<QDialog *> &before = {})
{
    QList<QDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && !qobject_cast<DialogMain *>(dialog) && !qobject_cast<UpDataParam *>(dialog)
            && !before.contains(dialog))
            found << dialog;
    }
    return found;
}

void raiseNotice(OwnNotice notice, QWidget *window, const QList<QDialog *> &others, const std::function<void()> &then)
{
    if (!holdsTheCaller(notice)) {
        tellWindow(notice, window);
        then();
        return;
    }
    bool ran = false;
    // Runs in the notice's loop, entered before tellWindow() returns: the
    // context goes with this call.
    QObject during;
    QTimer::singleShot(0, &during, [&] {
        ran = true;
        const QList<QDialog *> shown = openNotices(others);
        QList<QPointer<QDialog>> opened;
        for (QDialog *dialog : shown)
            opened << QPointer<QDialog>(dialog);
        then();
        for (const QPointer<QDialog> &dialog : opened)
            if (dialog && dialog->isVisible())
                dialog->close();
    });
    tellWindow(notice, window);
    QVERIFY2(ran, "the notice ran no loop of its own");
}

// Back to the list with the link quiet and the device forgotten: nothing of
// a device opened by one test reaches the next one.
void leaveTheDevice()
{
    emit PostMsg::instance()->SigChangeMainDialog(0);
    StopUsbChanged();
    // A list change handed over meanwhile runs while the window still stands.
    QCoreApplication::sendPostedEvents();
    offlinePending = false;
    restartPending = false;
    currentDevice = DeviceAllInfo();
}

} // namespace

Q_DECLARE_METATYPE(OwnNotice)

class TestDialogMain : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        hidusb::sim::setJournalEnabled(true); // the window tests read the call journal
        macroRecording = false;
        registry::remove(registry::kProgramKey, QStringLiteral("LanguageIndex"));
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QString());
    }

    void windowShape()
    {
        DialogMain window;
        QCOMPARE(window.windowTitle(), QStringLiteral("VELMORAX"));
        QCOMPARE(window.size(), QSize(1020, 700));
        QCOMPARE(window.minimumSize(), QSize(1020, 700));
        QCOMPARE(window.maximumSize(), QSize(1020, 700));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetMain"));
        QVERIFY(stack);
        // Only the list page: the device page is built when a device is
        // first chosen.
        QCOMPARE(stack->count(), 1);
        QVERIFY(qobject_cast<DialogChange *>(stack->widget(0)));
        QVERIFY(!window.findChild<Dialog *>());
        QVERIFY(!window.devicePageIfBuilt());
        QCOMPARE(window.currentPage(), 0);
        QVERIFY(window.tray());
        QCOMPARE(window.tray()->toolTip(), QStringLiteral("VELMORAX"));
        // The logo on the window and on the tray icon.
        QVERIFY(!window.windowIcon().availableSizes().isEmpty());
        QCOMPARE(window.tray()->icon().availableSizes(), window.windowIcon().availableSizes());
        QVERIFY(!window.tray()->isVisible());
        // The catalogue is loaded with all three languages.
        QCOMPARE(languageTables.languageCount(), 3);
    }

    // The window's first frame does not wait for the library's first look at
    // the devices, which it has handed over by then: the device list is
    // built right after that frame, all the same.
    void firstFrameComesBeforeTheDeviceList()
    {
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        DialogMain window;
        QVERIFY(hidusb::sim::waitIdle());
        auto *list = window.findChild<DialogChange *>();
        QVERIFY(list);
        struct FirstPaint : QObject
        {
            QWidget *page = nullptr;
            int buttons = -1; // device buttons when the page was first painted
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && buttons < 0)
                    buttons = page->findChildren<QToolButton *>(QStringLiteral("btn0")).size();
                return false;
            }
        } firstPaint;
        firstPaint.page = list;
        list->installEventFilter(&firstPaint);
        window.show();
        QTRY_VERIFY(firstPaint.buttons >= 0);
        QCOMPARE(firstPaint.buttons, 0);
        QTRY_VERIFY(list->findChild<QToolButton *>(QStringLiteral("btn0")));
        QCOMPARE(listedDevices.size(), 1);
        StopUsbChanged();
        QVERIFY(hidusb::sim::waitIdle());
    }

    void noDevicePromptBeforeTheList_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::newRow("nothing attached") << false;
        QTest::newRow("a receiver with its mouse") << true;
    }

    // The first frames come before the device list is built: they ask for
    // no device and give no hint to click one. Once the list is built the
    // page asks for a device only when it lists none.
    void noDevicePromptBeforeTheList()
    {
        QFETCH(bool, attached);
        if (attached)
            LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        else
            LOAD_DEVICES(QJsonArray());
        DialogMain window;
        QVERIFY(hidusb::sim::waitIdle());
        auto *list = window.findChild<DialogChange *>();
        QVERIFY(list);
        auto *prompt = list->findChild<QLabel *>(QStringLiteral("label_2"));
        auto *hint = list->findChild<QLabel *>(QStringLiteral("label_3"));
        QVERIFY(prompt && hint);
        struct Watch : QObject
        {
            QWidget *page = nullptr;
            QWidget *prompt = nullptr;
            QWidget *hint = nullptr;
            bool painted = false;
            bool promptAtFirstPaint = false;
            bool hintAtFirstPaint = false;
            int promptPaints = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() != QEvent::Paint)
                    return false;
                if (watched == prompt)
                    ++promptPaints;
                if (watched == page && !painted) {
                    painted = true;
                    promptAtFirstPaint = prompt->isVisible();
                    hintAtFirstPaint = hint->isVisible();
                }
                return false;
            }
        } watch;
        watch.page = list;
        watch.prompt = prompt;
        watch.hint = hint;
        list->installEventFilter(&watch);
        prompt->installEventFilter(&watch);
        window.show();
        QTRY_VERIFY(watch.painted);
        QVERIFY(!watch.promptAtFirstPaint);
        QVERIFY(!watch.hintAtFirstPaint);
        if (attached) {
            QTRY_VERIFY(list->findChild<QToolButton *>(QStringLiteral("btn0")));
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
            QVERIFY(hint->isVisible());
            QVERIFY(!prompt->isVisible());
            QCOMPARE(watch.promptPaints, 0);
        } else {
            QTRY_VERIFY(prompt->isVisible());
            QCOMPARE(prompt->text(),
                     catalogueText(QStringLiteral("home"), QStringLiteral("PleaseEnter"), languageIndex));
            QVERIFY(!hint->isVisible());
            QVERIFY(listedDevices.isEmpty());
        }
        StopUsbChanged();
        QVERIFY(hidusb::sim::waitIdle());
    }

    // The first frame shows neither the window's icon nor the tray's: the
    // logo is read, and the tray icon made, once that frame is on screen.
    void iconsComeAfterTheFirstFrame()
    {
        DialogMain window;
        struct FirstPaint : QObject
        {
            QWidget *window = nullptr;
            bool painted = false;
            bool iconThen = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !painted) {
                    painted = true;
                    iconThen = !window->windowIcon().isNull();
                }
                return false;
            }
        } firstPaint;
        firstPaint.window = &window;
        auto *list = window.findChild<DialogChange *>();
        QVERIFY(list);
        list->installEventFilter(&firstPaint);
        window.show();
        QTRY_VERIFY(firstPaint.painted);
        QVERIFY(!firstPaint.iconThen);
        QTRY_VERIFY(!window.windowIcon().isNull());
        QCOMPARE(window.tray()->icon().availableSizes(), window.windowIcon().availableSizes());
        QVERIFY(!window.tray()->isVisible());
    }

    // A window that moves on to the device page before its first frame does
    // not hold the list's changes any longer.
    void pageChangeBeforeTheFirstFrameEndsTheHold()
    {
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        DialogMain window;
        QVERIFY(hidusb::sim::waitIdle());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!window.findChild<QToolButton *>(QStringLiteral("btn0")));
        emit PostMsg::instance()->SigChangeMainDialog(1);
        emit PostMsg::instance()->SigChangeMainDialog(0);
        QVERIFY(hidusb::sim::waitIdle());
        QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
        StopUsbChanged();
        QVERIFY(hidusb::sim::waitIdle());
    }

    void languageMovesOutOfTheRegistry_data()
    {
        QTest::addColumn<QString>("registryValue");
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<int>("index");
        QTest::newRow("Russian moves") << "2"
                                       << ""
                                       << "2" << 2;
        QTest::newRow("zero is not moved") << "0"
                                           << "1"
                                           << "1" << 1;
        QTest::newRow("nothing in the registry") << QString() << "2"
                                                 << "2" << 2;
        QTest::newRow("out of range stored: English") << QString() << "5"
                                                      << "5" << 0;
    }

    void languageMovesOutOfTheRegistry()
    {
        QFETCH(QString, registryValue);
        QFETCH(QString, storedBefore);
        QFETCH(QString, storedAfter);
        QFETCH(int, index);
        if (!registryValue.isNull())
            registry::setValue(registry::kProgramKey, QStringLiteral("LanguageIndex"), registryValue);
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), storedBefore);
        QSignalSpy all(PostMsg::instance(), &PostMsg::SigAllLanguage);
        QSignalSpy sameA(PostMsg::instance(), &PostMsg::SigLanguageSameA);
        {
            DialogMain window;
            QCOMPARE(languageIndex, index);
        }
        QCOMPARE(MacroIni::instance()->value(QStringLiteral("Language"), QStringLiteral("Language")), storedAfter);
        QVERIFY(!registry::contains(registry::kProgramKey, QStringLiteral("LanguageIndex")));
        QCOMPARE(all.count(), 1);
        QCOMPARE(all.at(0).at(0).toInt(), index);
        QCOMPARE(sameA.at(0).at(0).toInt(), index);

        // The next start finds nothing in the registry and keeps the setting.
        DialogMain again;
        QCOMPARE(languageIndex, index);
    }

    void startReadsTheLanguageItShows_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("chosen");
        QTest::newRow("English, then Chinese") << 0 << 1;
        QTest::newRow("Russian, then English") << 2 << 0;
    }

    // A start reads the language file of the stored language only, not the
    // others nor English beside it; a language chosen on the list page
    // afterwards is read then and shows its own texts.
    void startReadsTheLanguageItShows()
    {
        QFETCH(int, stored);
        QFETCH(int, chosen);
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QString::number(stored));
        DialogMain window;
        for (int language = 0; language < 3; ++language)
            QCOMPARE(catalogueLanguageRead(language), language == stored);

        auto *list = window.findChild<DialogChange *>();
        QVERIFY(list);
        auto *box = list->findChild<QComboBox *>(QStringLiteral("comboBox"));
        auto *label = list->findChild<QLabel *>(QStringLiteral("label_3"));
        QVERIFY(box && label);
        const QString before = label->text();
        emit box->activated(chosen);
        QCOMPARE(languageIndex, chosen);
        QVERIFY(!label->text().isEmpty());
        QVERIFY(label->text() != before);
        QCOMPARE(label->text(), catalogueText(QStringLiteral("home"), QStringLiteral("ClickIn"), chosen));
    }

    // The device page and its pages join late: they still show the language
    // chosen before them, the button page still owns the worker, and the
    // page is built once however often it is opened.
    void devicePageBuiltOnFirstOpen()
    {
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("2"));
        DialogMain window;
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetMain"));
        QVERIFY(!window.devicePageIfBuilt());
        QVERIFY(!workerThread);

        emit PostMsg::instance()->SigChangeMainDialog(1);
        Dialog *page = window.devicePageIfBuilt();
        QVERIFY(page);
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->widget(1), static_cast<QWidget *>(page));
        QCOMPARE(window.currentPage(), 1);
        QVERIFY(workerThread);
        const QString russian = catalogueText(QStringLiteral("key"), QStringLiteral("Import"), 2);
        QVERIFY(russian != catalogueText(QStringLiteral("key"), QStringLiteral("Import"), 0));
        QCOMPARE(page->findChild<QToolButton *>(QStringLiteral("ImportData"))->text(), russian);

        emit PostMsg::instance()->SigChangeMainDialog(0);
        emit PostMsg::instance()->SigChangeMainDialog(1);
        QCOMPARE(window.devicePageIfBuilt(), page);
        QCOMPARE(window.findChildren<Dialog *>().size(), 1);
    }

    // A device page built after the window's fonts were scaled is scaled by
    // the same factor, once: not again on top of the scaled font it would
    // otherwise inherit from the window.
    void lateDevicePageScaledOnce()
    {
        const float factor = 1.5f;
        QVector<qreal> unscaled;
        QStringList names;
        {
            Dialog reference;
            for (QWidget *w : reference.findChildren<QWidget *>()) {
                unscaled << w->font().pointSizeF();
                names << w->objectName();
            }
        }
        DialogMain window;
        window.scaleFonts(factor);
        emit PostMsg::instance()->SigChangeMainDialog(1);
        const QList<QWidget *> widgets = window.devicePageIfBuilt()->findChildren<QWidget *>();
        QCOMPARE(widgets.size(), unscaled.size());
        int compared = 0;
        for (int i = 0; i < widgets.size(); ++i) {
            QCOMPARE(widgets.at(i)->objectName(), names.at(i));
            // The upgrade button keeps its own font.
            if (unscaled.at(i) <= 0 || names.at(i) == QLatin1String("Receive_2"))
                continue;
            if (!qFuzzyCompare(widgets.at(i)->font().pointSizeF(), unscaled.at(i) * factor))
                QFAIL(qPrintable(QStringLiteral("%1: %2 pt, expected %3 pt")
                                     .arg(names.at(i))
                                     .arg(widgets.at(i)->font().pointSizeF())
                                     .arg(unscaled.at(i) * factor)));
            ++compared;
        }
        QVERIFY(compared > 100);
        emit PostMsg::instance()->SigChangeMainDialog(0);
    }

    void pagesChangeThroughTheHub()
    {
        DialogMain window;
        QSignalSpy second(PostMsg::instance(), &PostMsg::SigSecondPageChange);
        QSignalSpy mainPage(PostMsg::instance(), &PostMsg::SigMainPageChange);
        emit PostMsg::instance()->SigChangeMainDialog(1);
        QCOMPARE(window.currentPage(), 1);
        emit PostMsg::instance()->SigChangeMainDialog(7);
        QCOMPARE(window.currentPage(), 1);
        QCOMPARE(second.count(), 0);
        emit PostMsg::instance()->SigChangeMainDialog(0);
        QCOMPARE(window.currentPage(), 0);
        QCOMPARE(second.count(), 1);
        QCOMPARE(mainPage.count(), 1);
    }

    void hideWithoutATrayMinimises_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("statusCalls");
        // Only the device page tells the device that the program is away
        // and, once the window is restored, back again.
        QTest::newRow("from the list page") << 0 << 2 << QStringList();
        QTest::newRow("from the device page") << 1 << 0 << QStringList{"status=0", "status=1"};
    }

    void hideWithoutATrayMinimises()
    {
        QFETCH(int, page);
        QFETCH(int, request);
        QFETCH(QStringList, statusCalls);
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (page == 1)
            emit PostMsg::instance()->SigChangeMainDialog(1);
        hidusb::sim::clearJournal();
        emit PostMsg::instance()->SigChangeSize(request);
        // Reachable again from the task bar instead of vanishing.
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        QVERIFY(!window.tray()->isVisible());
        window.showNormal();
        QTRY_VERIFY(!window.isMinimized());
        QStringList seen;
        for (const auto &entry : hidusb::sim::journal())
            if (entry.function == QLatin1String("UsbServer_SetPCDriverStatus"))
                seen << entry.arguments;
        QCOMPARE(seen, statusCalls);
    }

    // No tray at first, so the hide minimises; a tray appears later and the
    // next hide goes there. Coming back from it gives the window whole,
    // never minimised and never without a way back.
    void trayThatAppearsLater_data()
    {
        QTest::addColumn<bool>("restoredBetween");
        QTest::addColumn<int>("reason");
        QTest::newRow("hidden again while minimised") << false << int(QSystemTrayIcon::Trigger);
        QTest::newRow("restored from the task bar first") << true << int(QSystemTrayIcon::Trigger);
        QTest::newRow("double click") << false << int(QSystemTrayIcon::DoubleClick);
    }

    void trayThatAppearsLater()
    {
        QFETCH(bool, restoredBetween);
        QFETCH(int, reason);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit PostMsg::instance()->SigChangeMainDialog(1);
        emit PostMsg::instance()->SigChangeSize(0);
        QVERIFY(window.isMinimized());
        if (restoredBetween) {
            window.showNormal();
            QTRY_VERIFY(!window.isMinimized());
        }

        const auto noTray = DialogMain::trayAvailable;
        DialogMain::trayAvailable = [] { return true; };
        // Qt's own tray icon complains on a platform that has no tray.
        static QtMessageHandler checking = nullptr;
        checking = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (!text.contains(QLatin1String("systemTrayWindowChanged")))
                checking(type, context, text);
        });
        hidusb::sim::clearJournal();
        emit PostMsg::instance()->SigChangeSize(0);
        QVERIFY(!window.isVisible());
        QVERIFY(window.tray()->isVisible());
        window.on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason(reason));
        DialogMain::trayAvailable = noTray;
        qInstallMessageHandler(checking);

        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.tray()->isVisible());
        QStringList seen;
        for (const auto &entry : hidusb::sim::journal())
            if (entry.function == QLatin1String("UsbServer_SetPCDriverStatus"))
                seen << entry.arguments;
        QCOMPARE(seen, (QStringList{"status=0", "status=1"}));
        // Minimised again later, the window still counts as back once restored.
        window.showMinimized();
        window.showNormal();
        QTRY_VERIFY(!window.isMinimized());
        seen.clear();
        for (const auto &entry : hidusb::sim::journal())
            if (entry.function == QLatin1String("UsbServer_SetPCDriverStatus"))
                seen << entry.arguments;
        QCOMPARE(seen, (QStringList{"status=0", "status=1"}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("enterSignals");
        QTest::newRow("Return") << int(Qt::Key_Return) << false << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << 1;
        QTest::newRow("Return while recording") << int(Qt::Key_Return) << true << 0;
        QTest::newRow("Escape swallowed") << int(Qt::Key_Escape) << false << 0;
        QTest::newRow("F12 swallowed") << int(Qt::Key_F12) << false << 0;
        QTest::newRow("Space on the list page") << int(Qt::Key_Space) << false << 0;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, recording);
        QFETCH(int, enterSignals);
        // Nothing attached: Space on the list page with one wireless mouse
        // listed would open the pairing dialog.
        QVERIFY(hidusb::sim::loadScenarioJson(R"({"devices": []})"));
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        macroRecording = recording;
        QSignalSpy enter(PostMsg::instance(), &PostMsg::SigEnterKey);
        // Space with the one wireless device of the default devices opens
        // the pairing dialog; close it so the key handler returns.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        closer.start(20);
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        QCOMPARE(enter.count(), enterSignals);
        // Escape never closes the main window.
        QVERIFY(window.isVisible());
    }

    void dragging()
    {
        DialogMain window;
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint origin = window.pos();
        const auto send = [&](QEvent::Type type, const QPoint &local, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, local, window.mapToGlobal(local), button, held, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        };

        // A press exactly on the top-left pixel gives no drag.
        send(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(window.dragOffset(), QPoint(0, 0));
        send(QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(window.pos(), origin);
        send(QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);

        send(QEvent::MouseButtonPress, QPoint(10, 20), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(window.dragOffset(), QPoint(10, 20));
        // Only with exactly the left button held.
        send(QEvent::MouseMove, QPoint(40, 60), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(window.pos(), origin);
        send(QEvent::MouseMove, QPoint(40, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(window.pos(), origin + QPoint(30, 40));
        send(QEvent::MouseButtonRelease, QPoint(10, 20), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(window.dragOffset(), QPoint(0, 0));
    }

    void offlineNotice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("receiverGone");
        QTest::newRow("silent device") << 0 << false;
        QTest::newRow("refill timeout") << 1 << false;
        QTest::newRow("receiver pulled out") << 0 << true;
    }

    void offlineNotice()
    {
        QFETCH(int, kind);
        QFETCH(bool, receiverGone);
        hidusb::sim::loadDefaultScenario();
        DeviceAllInfo open;
        open.path = hidusb::sim::pathOf(QStringLiteral("receiver"));
        currentDevice = open;
        if (receiverGone)
            QVERIFY(hidusb::sim::unplug(QStringLiteral("receiver")));
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        offlinePending = false;
        restartPending = false;
        if (receiverGone) {
            // Not a mouse asleep: no notice asks to move it; the device
            // watch takes the window back to the list.
            emit PostMsg::instance()->SigMouseOffLineo(kind);
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY(!(w->inherits("MouseOffLine") && w->isVisible()));
            QVERIFY(offlinePending);
            currentDevice = DeviceAllInfo();
            hidusb::sim::loadDefaultScenario();
            return;
        }
        bool shown = false;
        bool armed = false;
        QPoint noticePos;
        QTimer::singleShot(0, [&] {
            QWidget *notice = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("MouseOffLine") && w->isVisible())
                    notice = w;
            shown = notice != nullptr;
            if (notice)
                noticePos = notice->pos();
            // While the notice is up the online check must be watching for
            // the mouse, so that it can close the notice and re-read.
            armed = offlinePending && restartPending;
            emit PostMsg::instance()->SigCloseOffOnline();
        });
        emit PostMsg::instance()->SigMouseOffLineo(kind);
        QVERIFY(shown);
        QVERIFY(armed);
        QCOMPARE(offlineNoticeKind, kind);
        const QPoint global = window.mapToGlobal(QPoint(0, 0));
        QCOMPARE(noticePos, QPoint(global.x() + (1020 - 300) / 2, global.y() + (700 - 140) / 2 - 20));
        currentDevice = DeviceAllInfo();
    }

    // The notice that a cut change was finished tells of something done: it
    // stays until the user closes it, whatever the link says meanwhile, and
    // more finishes while it is open do not stack more notices.
    void cutFinishedNoticeStaysUntilTheUserClosesIt()
    {
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(tellCutFinished(), "the caller waited for the notice to close");
        QCOMPARE(cutFinishedNotices().size(), 1);
        QPointer<QWidget> notice = cutFinishedNotices().first();
        const QPoint global = window.mapToGlobal(QPoint(0, 0));
        QCOMPARE(notice->pos(), QPoint(global.x() + (1020 - 300) / 2, global.y() + (700 - 140) / 2 - 20));
        // Kept above the window it tells about, though it does not hold the
        // caller.
        QVERIFY(notice->windowHandle());
        QCOMPARE(notice->windowHandle()->transientParent(), window.windowHandle());

        // The mouse answering again, and a while of the link's events.
        emit PostMsg::instance()->SigCloseOffOnline();
        QTest::qWait(1000);
        QVERIFY(notice && notice->isVisible());

        QVERIFY(tellCutFinished());
        QCoreApplication::processEvents();
        QCOMPARE(cutFinishedNotices(), QList<QWidget *>({notice.data()}));

        // OK closes it and frees it; a later finish has a notice again.
        QTest::mouseClick(notice->findChild<QToolButton *>(QStringLiteral("NewHong")), Qt::LeftButton);
        QTRY_VERIFY(notice.isNull());
        QVERIFY(cutFinishedNotices().isEmpty());
        QVERIFY(tellCutFinished());
        QCOMPARE(cutFinishedNotices().size(), 1);
    }

    // The finish's words say what was finished and what had cut it: a
    // setting alone is never told as a button's change or a file's.
    void cutFinishedWordsSayWhatWasFinished_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<bool>("settingsOnly");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("key");
        QTest::newRow("button, silence") << false << false << int(CutFinish::Silence) << "DialogCutFinished";
        QTest::newRow("file, silence") << true << false << int(CutFinish::Silence) << "DialogCutFinishedImport";
        QTest::newRow("button, slot switch") << false << false << int(CutFinish::SlotSwitch) << "DialogCutFinishedSlot";
        QTest::newRow("file, slot switch")
            << true << false << int(CutFinish::SlotSwitch) << "DialogCutFinishedSlotImport";
        QTest::newRow("before a restart") << false << false << int(CutFinish::Unknown) << "DialogCutFinishedEarlier";
        QTest::newRow("setting, silence") << false << true << int(CutFinish::Silence) << "DialogCutFinishedEarlier";
        QTest::newRow("setting, slot switch")
            << false << true << int(CutFinish::SlotSwitch) << "DialogCutFinishedEarlier";
    }
    void cutFinishedWordsSayWhatWasFinished()
    {
        QFETCH(bool, import);
        QFETCH(bool, settingsOnly);
        QFETCH(int, cause);
        QFETCH(QString, key);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CutFinish finished;
        finished.import = import;
        finished.settingsOnly = settingsOnly;
        finished.cause = CutFinish::Cause(cause);
        const QString text = catalogueText(QStringLiteral("infoTips"), key, languageIndex);
        QVERIFY(!text.isEmpty());
        // The notices on screen, whatever they say: none outlives its row.
        const auto notices = [] {
            QList<QWidget *> found;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->findChild<QLabel *>(QStringLiteral("label")))
                    found << w;
            return found;
        };
        const auto deleteNotices = qScopeGuard([&notices] { qDeleteAll(notices()); });
        emit WriteNotices::instance()->cutChangeFinished(finished);
        const auto says = [&notices, &text] {
            const QList<QWidget *> shown = notices();
            return shown.size() == 1 && shown.first()->findChild<QLabel *>(QStringLiteral("label"))->text() == text;
        };
        QTRY_VERIFY2(says(), qPrintable(QStringLiteral("not told as %1").arg(key)));
    }

    void noticesTakeAClickOverAModalDialog_data() { addNoticeRows("dialogFirst", "dialog"); }

    // Whatever modal dialog is open besides it (the update dialog, or the
    // device's wait notice, which opens in the very moment a finish is
    // told), a notice the program raises of its own takes the user's click
    // at once and leaves the dialog as it is.
    void noticesTakeAClickOverAModalDialog()
    {
        QFETCH(OwnNotice, notice);
        QFETCH(bool, dialogFirst);
        QFETCH(QString, button);
        std::unique_ptr<SilentMouse> silent;
        if (notice == OwnNotice::Offline)
            silent.reset(new SilentMouse);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDialog prompt;
        prompt.setWindowModality(Qt::ApplicationModal);
        if (dialogFirst) {
            prompt.show();
            QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        }
        const QList<QDialog *> others = openNotices({&prompt}) + QList<QDialog *>{&prompt};
        int opened = 0;
        bool promptOnTop = false;
        bool closed = false;
        QPointer<QDialog> shown;
        raiseNotice(notice, &window, others, [&] {
            opened = openNotices(others).size();
            if (opened != 1)
                return;
            shown = openNotices(others).first();
            if (!QTest::qWaitForWindowExposed(shown))
                return;
            if (!dialogFirst) {
                prompt.show();
                if (!QTest::qWaitForWindowExposed(&prompt))
                    return;
            }
            // A notice with a loop of its own opened over the dialog is
            // above it anyway; opened under it, it must still take clicks.
            promptOnTop = QApplication::activeModalWidget() == &prompt
                          || (dialogFirst && holdsTheCaller(notice) && QApplication::activeModalWidget() == shown);
            auto *target = shown->findChild<QToolButton *>(button);
            if (!target)
                return;
            // Clicked as the user does, through the window system, which
            // drops the input of a window a modal dialog blocks.
            const QPoint at = target->mapTo(shown->window(), target->rect().center());
            QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            // The click is delivered at once, or dropped; the notice frees
            // itself later.
            QCoreApplication::processEvents();
            closed = shown.isNull() || !shown->isVisible();
        });
        const auto cleanUp = qScopeGuard([&] { delete shown.data(); });
        QCOMPARE(opened, 1);
        QVERIFY(promptOnTop);
        QVERIFY2(closed, "the notice took no click while the dialog was open");
        QVERIFY(prompt.isVisible());
    }

    void noticesTakeAClickOverTheWaitNotice_data() { addNoticeRows("waitFirst", "wait notice"); }

    // Every notice the program raises of its own takes the user's click
    // while the device page's wait notice ("Updating the settings"), modal,
    // is open, whether it opened before or after the notice, and leaves it
    // open.
    void noticesTakeAClickOverTheWaitNotice()
    {
        QFETCH(OwnNotice, notice);
        QFETCH(bool, waitFirst);
        QFETCH(QString, button);
        std::unique_ptr<SilentMouse> silent;
        if (notice == OwnNotice::Offline)
            silent.reset(new SilentMouse);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        emit PostMsg::instance()->SigChangeMainDialog(1);
        // Nothing of the device page reaches the next test.
        const auto backToTheList = qScopeGuard([] { leaveTheDevice(); });
        Dialog *page = window.devicePageIfBuilt();
        QVERIFY(page);
        UpDataParam *wait = page->waitNotice();
        const QList<QDialog *> before = openNotices();
        QPointer<QDialog> shown;
        bool ran = false;
        bool waitOnTop = false;
        bool closed = false;
        bool waitStayed = false;

        // Clicks the notice while the wait notice is open.
        const auto click = [&] {
            // What the window system did as the wait notice or the notice
            // came is through before the user can click.
            QCoreApplication::processEvents();
            waitOnTop = QApplication::activeModalWidget() == wait
                        || (waitFirst && holdsTheCaller(notice) && QApplication::activeModalWidget() == shown);
            auto *target = shown->findChild<QToolButton *>(button);
            if (!target)
                return;
            // Clicked as the user does, through the window system, which
            // drops the input of a window a modal dialog blocks.
            const QPoint at = target->mapTo(shown->window(), target->rect().center());
            QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            // The click is delivered at once, or dropped; the notice frees
            // itself later.
            QCoreApplication::processEvents();
            closed = shown.isNull() || !shown->isVisible();
            waitStayed = wait->isVisible();
        };
        // Finds the notice just raised.
        const auto found = [&] {
            if (openNotices(before).size() != 1)
                return false;
            shown = openNotices(before).first();
            return QTest::qWaitForWindowExposed(shown);
        };
        // Opens the wait notice and runs `inside` while it is open; ends it
        // whatever happens. The notice has no loop of its own: the
        // announcement returns at once, and `inside` runs from the events
        // waited for here.
        const auto inWait = [&](const std::function<void()> &inside) {
            bool insideDone = false;
            QObject during; // what it runs goes with this wait
            QTimer::singleShot(0, &during, [&, inside] {
                ran = true;
                {
                    const auto endWait = qScopeGuard([wait] { wait->cancel(); });
                    if (QTest::qWaitForWindowExposed(wait))
                        inside();
                }
                insideDone = true;
            });
            emit PostMsg::instance()->SigUpDataParam(1);
            QVERIFY(QTest::qWaitFor([&insideDone] { return insideDone; }, 30000));
        };

        if (waitFirst) {
            inWait([&] { raiseNotice(notice, &window, before, [&] { found() ? click() : void(); }); });
        } else {
            raiseNotice(notice, &window, before, [&] {
                if (found())
                    inWait(click);
            });
        }
        const auto cleanUp = qScopeGuard([&] { delete shown.data(); });
        QVERIFY(ran);
        QVERIFY(waitOnTop);
        QVERIFY2(closed, "the notice took no click while the wait notice was open");
        QVERIFY(waitStayed);
        QVERIFY(!wait->isVisible());
    }

    void droppedChangeWords_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("anyMouse");
        QTest::addColumn<QString>("key");
        for (int language = 0; language < 3; ++language) {
            QTest::addRow("language %d, a note made on this mouse", language)
                << language << false << "DialogCutDroppedDamaged";
            QTest::addRow("language %d, a note of no mouse", language) << language << true << "DialogCutDropped";
        }
    }

    // A note made on this very mouse that holds what no page writes is
    // damaged, and the window says so; one that names no mouse may have been
    // made on another mouse. Neither words are the other's.
    void droppedChangeWords()
    {
        QFETCH(int, language);
        QFETCH(bool, anyMouse);
        QFETCH(QString, key);
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                       QString::number(language));
        DialogMain window;
        window.show();
        QCOMPARE(languageIndex, language);
        const QString damaged = catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogCutDroppedDamaged"));
        const QString other = catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogCutDropped"));
        const QList<QDialog *> before = openNotices();
        QVERIFY(!damaged.isEmpty() && !other.isEmpty() && damaged != other);
        emit WriteNotices::instance()->cutChangeDropped(anyMouse);
        QCOMPARE(openNotices(before).size(), 1);
        QPointer<QDialog> notice = openNotices(before).first();
        QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("label"))->text(),
                 catalogueText(QStringLiteral("infoTips"), key));
        notice->close();
        QTRY_VERIFY(notice.isNull());
    }

    void slotRecordsNotSavedWords_data()
    {
        QTest::addColumn<int>("language");
        for (int language = 0; language < 3; ++language)
            QTest::addRow("language %d", language) << language;
    }

    // The copy of the mouse's profiles cannot be written (a folder in the
    // file's place) and the mouse is only opened, nothing changed: the
    // window tells of that copy in its own words, not in those of a change
    // whose note could not be kept.
    void slotRecordsNotSavedWords()
    {
        QFETCH(int, language);
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        const auto restore = qScopeGuard([] { setFirmwareImageFolder(QString()); });
        Writer::instance()->resetForTests();
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        const auto openTheMouse = [](DialogMain &window) {
            QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
            const noticewatch::OpenedAndWaitedOut opened;
            window.findChild<QToolButton *>(QStringLiteral("btn0"))->click();
            Dialog *page = window.devicePageIfBuilt();
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(opened(page->waitNotice()), 15000);
        };
        // The file's name is the mouse's: taken from its first save.
        const QDir folder = QFileInfo(slotrecords::path(QStringLiteral("x"))).dir();
        QString path;
        {
            DialogMain window;
            window.show();
            openTheMouse(window);
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE(folder.entryList({QStringLiteral("*.slots")}, QDir::Files).size(), 1);
            path = folder.filePath(folder.entryList({QStringLiteral("*.slots")}, QDir::Files).first());
            leaveTheDevice();
        }
        Writer::instance()->resetForTests();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QDir().mkpath(path));
        const auto removeIt = qScopeGuard([&path] { QDir(path).removeRecursively(); });

        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                       QString::number(language));
        DialogMain window;
        window.show();
        QCOMPARE(languageIndex, language);
        const QString words = catalogueText(QStringLiteral("home"), QStringLiteral("NotSavedSlotRecords"));
        QVERIFY(!words.isEmpty());
        QVERIFY(words != catalogueText(QStringLiteral("home"), QStringLiteral("NotSavedCutNote")));
        const QList<QDialog *> before = openNotices();
        openTheMouse(window);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(openNotices(before).size(), 1);
        QPointer<QDialog> notice = openNotices(before).first();
        QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("label"))->text(), words);
        QVERIFY(QFileInfo(path).isDir());
        notice->close();
        QTRY_VERIFY(notice.isNull());
        leaveTheDevice();
    }

    // A receiver with no mouse, opened right after a mouse: the device page
    // shows nothing of that mouse (its battery level, DPI, profile and the
    // rest of the summary), but what it shows for that receiver opened
    // first, before any mouse reported.
    void receiverWithoutAMouseShowsNothingOfTheMouseBefore()
    {
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        const auto restore = qScopeGuard([] { setFirmwareImageFolder(QString()); });
        const QJsonObject lone{{"id", "lone"}, {"type", "receiver"}, {"kind", 1}, {"cid", listtest::kCid}, {"mid", 29}};
        LOAD_DEVICES(listtest::concat(
            {listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29, true, {{"plugged", false}}, {{"battery", 64}}),
             QJsonArray{lone}}));
        DialogMain window;
        window.show();
        // Opens the one device listed, `id`, and waits until the link's pass
        // for it has ended and what it brought is shown.
        const auto open = [&window](const QString &id) {
            QTRY_VERIFY(listedDevices.size() == 1 && listedDevices.first().path.contains(id));
            QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
            window.findChild<QToolButton *>(QStringLiteral("btn0"))->click();
            QCOMPARE(window.currentPage(), 1);
            QTRY_VERIFY(workerThread && !workerThread->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!window.devicePageIfBuilt()->waitNotice()->isVisible(), 15000);
            QCoreApplication::sendPostedEvents();
        };
        const auto backToTheList = [&window] {
            emit PostMsg::instance()->SigChangeMainDialog(0);
            QCOMPARE(window.currentPage(), 0);
        };
        QTRY_COMPARE(listedDevices.size(), 1);
        // Nothing kept of an earlier test's mouse of the model.
        QFile::remove(deviceCachePath(cacheNameForId(listedDevices.first().id)));

        open(QStringLiteral("lone"));
        Dialog *page = window.devicePageIfBuilt();
        QVERIFY(page);
        QVERIFY(!openDeviceAnswers());
        auto *batteryText = page->findChild<QLabel *>(QStringLiteral("label_2"));
        auto *gauge = page->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *charging = page->findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(batteryText && gauge && charging);
        const QStringList values = {QStringLiteral("DpiValue"),    QStringLiteral("ReportValue"),
                                    QStringLiteral("LodValue"),    QStringLiteral("DebunceValue"),
                                    QStringLiteral("ConfigValue"), QStringLiteral("MouseValue")};
        const auto shown = [&] {
            QStringList all = {batteryText->text(), QString::number(gauge->value()), look::sheetOf(gauge),
                               charging->isVisibleTo(page) ? QStringLiteral("charging") : QString()};
            for (const QString &name : values)
                all << page->findChild<QLabel *>(name)->text();
            return all;
        };
        const QStringList nothingKnown = shown();

        // The mouse: its battery, DPI and profile shown.
        backToTheList();
        QVERIFY(hidusb::sim::unplug(QStringLiteral("lone")));
        QVERIFY(hidusb::sim::plug(QStringLiteral("rx")));
        open(QStringLiteral("rx"));
        QTRY_VERIFY_WITH_TIMEOUT(currentFlashDataIsOpenDevice(), 15000);
        QTRY_COMPARE(batteryText->text(), QStringLiteral("64%"));
        const auto differs = [&](const QString &name, int at) {
            return page->findChild<QLabel *>(name)->text() != nothingKnown.at(at);
        };
        QTRY_VERIFY(differs(QStringLiteral("DpiValue"), 4) && differs(QStringLiteral("ConfigValue"), 8));
        QVERIFY(look::sheetOf(gauge) != nothingKnown.at(2));

        // Back on the list, the mouse's receiver goes, the one with no mouse
        // comes back, and it is opened: nothing of the mouse stays.
        backToTheList();
        QVERIFY(hidusb::sim::unplug(QStringLiteral("rx")));
        QVERIFY(hidusb::sim::plug(QStringLiteral("lone")));
        open(QStringLiteral("lone"));
        QCOMPARE(window.devicePageIfBuilt(), page);
        QVERIFY(!openDeviceAnswers());
        grab::saveGrab(&window, QStringLiteral("receiver without a mouse, opened after a mouse"));
        QCOMPARE(shown(), nothingKnown);
        leaveTheDevice();
    }

    void headerShowsAMouseSilentFromTheStart_data()
    {
        QTest::addColumn<QJsonObject>("mouse");
        QTest::newRow("asleep") << QJsonObject{{"online", false}};
        QTest::newRow("answers nothing") << QJsonObject{{"answerNothing", true}};
    }

    // A mouse silent from the moment it is opened is shown silent at once,
    // not only after a change to it failed.
    void headerShowsAMouseSilentFromTheStart()
    {
        QFETCH(QJsonObject, mouse);
        // No newer firmware to offer: the update prompt stays away.
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        const auto restore = qScopeGuard([] { setFirmwareImageFolder(QString()); });
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29, true, {}, mouse));
        DialogMain window;
        window.show();
        QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
        window.findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        Dialog *page = window.devicePageIfBuilt();
        QVERIFY(page);
        QCOMPARE(window.currentPage(), 1);
        auto *icon = page->findChild<QLabel *>(QStringLiteral("label_4"));
        QVERIFY(icon);
        // The link's first look at the mouse finds it silent.
        QTRY_VERIFY(offlinePending && !currentDevice.get().online);
        QTRY_VERIFY(!icon->isVisibleTo(page));
        QVERIFY(!page->waitNotice()->isVisible());
        leaveTheDevice();
    }

    void headerShowsTheMouseSilentWhileTheOfflineNoticeIsOpen_data()
    {
        QTest::addColumn<bool>("bySetter");
        QTest::newRow("a change the setter refuses") << true;
        QTest::newRow("a page telling of it") << false;
    }

    // An answering mouse falls silent; the notice that tells of it opens
    // with the header already showing it silent, and the header shows it
    // connected again once it answers.
    void headerShowsTheMouseSilentWhileTheOfflineNoticeIsOpen()
    {
        QFETCH(bool, bySetter);
        // No newer firmware to offer: the update prompt stays away.
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        const auto restore = qScopeGuard([] { setFirmwareImageFolder(QString()); });
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        DialogMain window;
        window.show();
        QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
        const noticewatch::OpenedAndWaitedOut opened;
        window.findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        Dialog *page = window.devicePageIfBuilt();
        QVERIFY(page);
        auto *icon = page->findChild<QLabel *>(QStringLiteral("label_4"));
        QVERIFY(icon);
        QTRY_VERIFY_WITH_TIMEOUT(opened(page->waitNotice()), 15000);
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("label_2"))->text() != QLatin1String("100%"));
        QVERIFY(icon->isVisibleTo(page));

        QVERIFY(hidusb::sim::setAnswerNothing(QStringLiteral("rx-mouse"), true));
        QTRY_VERIFY(!openDeviceAnswers());
        ModalHandler modals;
        bool iconWhileOpen = true;
        modals.queue([&](QDialog *notice) {
            iconWhileOpen = icon->isVisibleTo(page);
            notice->reject();
        });
        if (bySetter)
            QVERIFY(!setReportRate(1));
        else
            emit PostMsg::instance()->SigMouseOffLineo(0);
        QVERIFY2(modals.seen == QStringList{QStringLiteral("MouseOffLine")}, qPrintable(modals.seen.join(',')));
        QVERIFY(!iconWhileOpen);
        QVERIFY(!icon->isVisibleTo(page));

        QVERIFY(hidusb::sim::setAnswerNothing(QStringLiteral("rx-mouse"), false));
        QTRY_VERIFY_WITH_TIMEOUT(icon->isVisibleTo(page), 15000);
        leaveTheDevice();
    }

    // The window goes away while a pass of the device link still runs (it
    // waits for this thread to read the silent mouse's record) and a list
    // change handed over from the library's thread is queued: the calls
    // served while the pass ends, the list change among them, find the
    // window whole. Back on the list, the list page stands above the device
    // page, which would otherwise go first.
    void closedWhileAPassRunsAndTheListChanges()
    {
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        const auto restore = qScopeGuard([] { setFirmwareImageFolder(QString()); });
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29, true, {}, {{"online", false}}));
        auto window = std::make_unique<DialogMain>();
        window->show();
        QTRY_VERIFY(window->findChild<QToolButton *>(QStringLiteral("btn0")));
        window->findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        QVERIFY(window->devicePageIfBuilt());
        QTRY_VERIFY(offlinePending && !currentDevice.get().online);
        QTRY_VERIFY(workerThread && !workerThread->isRunning());
        emit PostMsg::instance()->SigChangeMainDialog(0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(window->currentPage(), 0);

        // A pass that reads the device again: the mouse is silent, so it
        // asks this thread for the record it last confirmed, and waits.
        devicePageActive = 1;
        reReadRequested = true;
        runRequested = true;
        workerThread->start();
        std::thread([] { onListDeviceChanged(); }).join();
        window.reset();

        devicePageActive = 0;
        reReadRequested = false;
        StopUsbChanged();
        QCoreApplication::sendPostedEvents();
        offlinePending = false;
        restartPending = false;
        currentDevice = DeviceAllInfo();
    }

    void cutFinishedNoticeTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Chinese") << 1;
        QTest::newRow("Russian") << 2;
    }

    void cutFinishedNoticeTexts()
    {
        QFETCH(int, language);
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                       QString::number(language));
        DialogMain window;
        window.show();
        QCOMPARE(languageIndex, language);
        QVERIFY(tellCutFinished());
        const QList<QWidget *> shown = cutFinishedNotices();
        QCOMPARE(shown.size(), 1);
        const QString text = catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogCutFinished"), language);
        QVERIFY(!text.isEmpty());
        QVERIFY(language == 0
                || text != catalogueText(QStringLiteral("infoTips"), QStringLiteral("DialogCutFinished"), 0));
        QCOMPARE(shown.first()->findChild<QToolButton *>(QStringLiteral("NewHong"))->text(),
                 catalogueText(QStringLiteral("common"), QStringLiteral("OK"), language));
    }

    // A change landed in a slot the program never read: the window names
    // that slot and the settings that may have changed, in the user's
    // language, without holding the caller, until the user closes it.
    void slotMayHaveChangedNotice_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("settings");
        QTest::newRow("English, buttons and sensor of profile 2") << 0 << 1 << 5;
        QTest::newRow("Chinese, lights of profile 4") << 1 << 3 << 2;
        QTest::newRow("Russian, everything of profile 1") << 2 << 0 << 7;
    }
    void slotMayHaveChangedNotice()
    {
        QFETCH(int, language);
        QFETCH(int, slot);
        QFETCH(int, settings);
        MacroIni::instance()->setValue(QStringLiteral("Language"), QStringLiteral("Language"),
                                       QString::number(language));
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString key = QStringLiteral("DialogSlotChanged%1").arg(slot + 1);
        const QString text = catalogueText(QStringLiteral("infoTips"), key, language);
        QVERIFY(!text.isEmpty());
        QVERIFY(language == 0 || text != catalogueText(QStringLiteral("infoTips"), key, 0));
        bool held = false;
        QObject during;
        QTimer::singleShot(0, &during, [&] { held = true; });
        emit WriteNotices::instance()->slotMayHaveChanged(slot, settings);
        QVERIFY2(!held, "the caller waited for the notice to close");
        QWidget *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const auto *label = w->findChild<QLabel *>(QStringLiteral("label"));
            if (w->isVisible() && label && label->text() == text)
                notice = w;
        }
        QVERIFY(notice);
        const struct
        {
            const char *label;
            const char *key;
            int setting;
        } parts[] = {{"labelButtons", "SlotChangedButtons", 1},
                     {"labelLights", "SlotChangedLights", 2},
                     {"labelSensor", "SlotChangedSensor", 4}};
        for (const auto &part : parts) {
            const auto *label = notice->findChild<QLabel *>(QLatin1String(part.label));
            QVERIFY(label);
            QCOMPARE(label->isVisible(), (settings & part.setting) != 0);
            QCOMPARE(label->text(), catalogueText(QStringLiteral("infoTips"), QLatin1String(part.key), language));
        }
        // And what the user can do about it.
        const auto *check = notice->findChild<QLabel *>(QStringLiteral("labelCheck"));
        QVERIFY(check && check->isVisible());
        QCOMPARE(check->text(),
                 catalogueText(QStringLiteral("infoTips"), QStringLiteral("SlotChangedCheck"), language));
        QVERIFY(!check->text().isEmpty());
        QPointer<QWidget> open = notice;
        QTest::mouseClick(notice->findChild<QToolButton *>(QStringLiteral("NewHong")), Qt::LeftButton);
        QTRY_VERIFY(open.isNull());
    }

    // The window hands the settings page's dialogs to its list page: after
    // an upgrade that did not end, the repair button shows the update dialog.
    void listPageRepairShowsTheUpdateDialog()
    {
        LOAD_DEVICES(QJsonArray());
        QVERIFY(upgraderecord::writeFail(1, 8, listtest::kCid, 29));
        DialogMain window;
        window.show();
        StopUsbChanged();
        onListDeviceChanged(); // a list change shows the repair button
        auto *repair = window.findChild<QPushButton *>(QStringLiteral("Repair"));
        QVERIFY(repair && repair->isVisible());

        QTest::mouseClick(repair, Qt::LeftButton);
        const bool shown = updateRepairDialog && updateRepairDialog->isVisible();
        delete updateRepairDialog;
        upgraderecord::removeFail();
        QVERIFY(shown);
    }

    // ... and a chosen device whose firmware the user may want to pair again
    // asks the re-pair question.
    void listPageChoiceAsksTheRePairQuestion()
    {
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        // A receiver whose mouse sleeps and a twin of it, with a mouse
        // version on record and no newer image.
        LOAD_DEVICES(listtest::concat({listtest::receiverWithMouse(QStringLiteral("a"), 1, 29, false),
                                       listtest::receiverWithMouse(QStringLiteral("b"), 8, 29)}));
        registry::setValue(QString::fromLatin1(registry::kDriveTestKey), QStringLiteral("MouseVer8629"),
                           QStringLiteral("v1.05"));
        DialogMain window;
        window.show();
        StopUsbChanged();
        onListDeviceChanged();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *first = window.findChild<QToolButton *>(QStringLiteral("btn0"));
        QVERIFY(first);

        ModalHandler modals; // declines the question
        QTest::mouseClick(first, Qt::LeftButton);
        registry::remove(QString::fromLatin1(registry::kDriveTestKey), QStringLiteral("MouseVer8629"));
        setFirmwareImageFolder(QString());
        QCOMPARE(modals.seen, QStringList{QStringLiteral("RePair")});
    }

    // Last: quitting ends the application's event loops for good, so no
    // modal loop could run after it.

    // The window closed in the first moments after a mouse was chosen: the
    // device link announces the opened mouse as the quit begins, and the
    // device page's wait notice opens inside the quit's own wait. It ends
    // at once and tells nothing: it never sits out its start pause, which
    // would hold the quit up for seconds.
    void quitJustAfterChoosingAMouse()
    {
        QTemporaryDir noImages;
        setFirmwareImageFolder(noImages.path());
        Writer::instance()->resetForTests();
        // A closing writer stays so until it is made anew.
        const auto restore = qScopeGuard([] {
            setFirmwareImageFolder(QString());
            Writer::instance()->resetForTests();
        });
        LOAD_DEVICES(listtest::receiverWithMouse(QStringLiteral("rx"), 8, 29));
        DialogMain window;
        window.show();
        QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
        // The device link announces the chosen mouse from its own thread.
        // Ahead of the page's call (connected before the page is built)
        // the close button is clicked, and the link waits until the writer
        // has heard of the quit; behind it (connected after), the quit
        // waits until the page's call is on its way. So the page hears of
        // the mouse in the quit's own wait, as when the user closes the
        // window just then, whatever the machine's load.
        QVERIFY(!window.devicePageIfBuilt());
        std::atomic<bool> armed{false};
        std::atomic<bool> announced{false};
        QSemaphore quitHeard;
        QSemaphore pageCalled;
        std::atomic<bool> linkHeld{false};
        bool quitHeld = false;
        bool quitReturned = false;
        int toldSilent = 0;
        // Goes first, and its connections with it, before what they use.
        QObject quitter;
        connect(
            PostMsg::instance(), &PostMsg::SigUpDataParam, &quitter,
            [&](int) {
                if (!armed || announced.exchange(true))
                    return;
                QMetaObject::invokeMethod(
                    &quitter,
                    [&] {
                        window.devicePageIfBuilt()->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
                        quitReturned = true;
                    },
                    Qt::QueuedConnection);
                // The limits only keep a fault from hanging the test.
                linkHeld = quitHeard.tryAcquire(1, 60000);
            },
            Qt::DirectConnection);
        // Built as a first visit of the device page builds it.
        emit PostMsg::instance()->SigChangeMainDialog(1);
        emit PostMsg::instance()->SigChangeMainDialog(0);
        QVERIFY(window.devicePageIfBuilt());
        connect(
            PostMsg::instance(), &PostMsg::SigUpDataParam, &quitter,
            [&](int) {
                if (announced && pageCalled.available() == 0)
                    pageCalled.release();
            },
            Qt::DirectConnection);
        whenWriterQuits(&quitter, [&] {
            quitHeard.release();
            quitHeld = pageCalled.tryAcquire(1, 60000);
        });
        // Each time the notice opens: whether the quit had begun, and
        // whether it sat out its start pause.
        struct Watch : QObject
        {
            int shownInTheQuit = 0;
            QList<noticewatch::OpenAPollLater *> shown;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *notice = qobject_cast<UpDataParam *>(watched);
                if (notice && event->type() == QEvent::Show) {
                    shownInTheQuit += writerQuitting();
                    shown << new noticewatch::OpenAPollLater(notice, this);
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        const auto unwatch = qScopeGuard([&watch] { qApp->removeEventFilter(&watch); });
        connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, &quitter, [&toldSilent] { ++toldSilent; });

        QTRY_VERIFY(window.findChild<QToolButton *>(QStringLiteral("btn0")));
        QTRY_VERIFY(!workerThread || !workerThread->isRunning());
        armed = true;
        window.findChild<QToolButton *>(QStringLiteral("btn0"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(quitReturned, 15000);
        QVERIFY(linkHeld);
        QVERIFY(quitHeld);
        QCOMPARE(watch.shown.size(), 1);
        QCOMPARE(watch.shownInTheQuit, 1);
        UpDataParam *notice = window.devicePageIfBuilt()->waitNotice();
        QVERIFY(!notice->isVisible());
        QCOMPARE(notice->pollsWaited(), 0);
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(watch.shown.first()->looked);
        QVERIFY(!watch.shown.first()->open);
        QCOMPARE(toldSilent, 0);
        leaveTheDevice();
    }

    void quitPaths_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("quit from the list page") << 0;
        QTest::newRow("tray exit") << 1;
        QTest::newRow("closed by the window manager") << 2;
    }

    void quitPaths()
    {
        QFETCH(int, how);
        DialogMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer timer;
        timer.start();
        if (how == 1)
            window.slotActionExitApp(); // the test process lives on: no exit()
        else if (how == 2)
            window.close();
        else
            emit PostMsg::instance()->SigChangeSize(3);
        QVERIFY(timer.elapsed() >= 200); // the quit sequence waits for late events
        QVERIFY(!window.isVisible());
    }
};

VELMORAX_TEST_MAIN(TestDialogMain)
#include "tst_dialogmain.moc"
