// The device page: page buttons, battery and connection display, the
// recording lock, keys, the wait notice it runs and the way out.

#include "app/widgets/look.h"
#include "support/delayscale.h"
#include "support/filesizelimit.h"
#include "support/modalhandler.h"
#include "support/noticewatch.h"
#include "support/pagefixture.h"
#include "support/testmain.h"

#include "app/textcatalogue.h"
#include "device/linkcontrols.h"
#include "device/worker.h"
#include "device/writer.h"
#include "pages/device/dialog.h"
#include "pages/settings/updataparam.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

using namespace pagetest;

namespace {

// Receives the keys the device page passes on, as the main window does.
class KeyCatcher : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

QToolButton *button(Dialog &page, const QString &name)
{
    return page.findChild<QToolButton *>(name);
}

QStackedWidget *stack(Dialog &page)
{
    return page.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetDialog"));
}

void showEveryPage(Dialog &page)
{
    for (const char *name :
         {"PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting"}) {
        button(page, QString::fromLatin1(name))->click();
        QApplication::processEvents();
    }
}

// The sheet of the background the page shows (one of its two background
// frames is visible at a time).
QString shownBackground(Dialog &page)
{
    QStringList shown;
    for (const char *name : {"summaryBackground", "pageBackground"}) {
        QFrame *frame = page.findChild<QFrame *>(QString::fromLatin1(name));
        if (frame && frame->isVisible())
            shown << look::sheetOf(frame);
    }
    return shown.size() == 1 ? shown.first() : QString();
}

// The page as drawn without its pages: the background they lie on.
QImage drawnBackground(Dialog &page)
{
    QWidget *pages = page.findChild<QWidget *>(QStringLiteral("frame_4"));
    pages->hide();
    const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    pages->show();
    return shot;
}

// The wait notice's start delay, shrunk for the test (real: 2500 ms).
int noticeStartMs()
{
    return testdelays::ms(delays::Delay::WaitDialogStart);
}

// Runs `step` in the first poll of the wait notice's next job: the job
// starts (announcing itself with SigSetver(4)), finds nothing yet and waits,
// and `step` runs in that wait. Timed by the events, not by the clock.
void inTheNextJobsFirstPoll(std::function<void()> step)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(PostMsg::instance(), &PostMsg::SigSetver, [connection, step](int kind) {
        if (kind != 4)
            return;
        QObject::disconnect(*connection);
        QTimer::singleShot(0, step);
    });
}

// Sets the three page-refilled flags in the notice's job, as the pages do
// once the device's configuration has arrived.
void refillDuringTheJob()
{
    inTheNextJobsFirstPoll([] { lightPageRefreshed = sensorPageRefreshed = buttonPageRefreshed = true; });
}

// The notice an announcement opened, waited out: closed, and its job over.
// (It has no loop of its own: the announcement returns at once.)
bool waitedOut(UpDataParam *notice)
{
    return QTest::qWaitFor([notice] { return !notice->isVisible() && !notice->jobRunning(); }, 30000);
}

bool sameColour(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The content panel drawn in a page background: from a point inside it, the
// first pixel on each side that is clearly brighter than its inner neighbour
// is the panel's border (its fill and the picture's texture change by a step
// or two per pixel, the border line by far more).
QRect drawnPanel(const QImage &picture, const QPoint &inside)
{
    auto border = [&picture](QPoint from, const QPoint &step) {
        QPoint at = from;
        while (picture.valid(at + step)) {
            const QPoint next = at + step;
            if (qGray(picture.pixel(next)) - qGray(picture.pixel(at)) >= 8)
                return next;
            at = next;
        }
        return at;
    };
    return QRect(QPoint(border(inside, {-1, 0}).x(), border(inside, {0, -1}).y()),
                 QPoint(border(inside, {1, 0}).x(), border(inside, {0, 1}).y()));
}

} // namespace

class DevicePageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pageButtons_data();
    void pageButtons();
    void summaryAfterLeaving();
    void switchRestylesNothing_data();
    void switchRestylesNothing();
    void panelLiesUnderThePages_data();
    void panelLiesUnderThePages();
    void battery_data();
    void battery();
    void connectionIcon_data();
    void connectionIcon();
    void recordingLock_data();
    void recordingLock();
    void keys_data();
    void keys();
    void leavingSequence();
    void closeSavesCacheThenQuits();
    void cacheNotSavedIsSaid();
    void noticeFollowsEachAnnouncement();
    void announcedUnderAnotherNoticeItShows();
    void announcedAsTheWaitTellsASilenceItWaitsAgain();
    void leavingEndsTheWait_data();
    void leavingEndsTheWait();
    // Last: it replaces the shared page by one of its own.
    void releasingThePageWhileAPassWaitsOpensNothing();
    // After it: each row makes a page of its own.
    void theNoticeGoesWithThePage_data();
    void theNoticeGoesWithThePage();
    void aQuitEndsTheWait_data();
    void aQuitEndsTheWait();

private:
    Dialog *page = nullptr;
};

void DevicePageTest::initTestCase()
{
    // A quarter: a case that looks whether the notice is open before its job
    // does so a fifth of the start delay after opening it.
    testdelays::shrink(0.25);
    hidusb::sim::setJournalEnabled(true); // the page tests read the call journal
    loadTextCatalogue();
    page = new Dialog(nullptr);
    page->show();
}

void DevicePageTest::init()
{
    // The last cases make pages of their own.
    if (page)
        button(*page, QStringLiteral("PreButton"))->click();
}

void DevicePageTest::pageButtons_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("signalAfterShow");

    QTest::newRow("summary") << "PreButton" << 0 << "PreVier"
                             << "" << false;
    QTest::newRow("buttons") << "ButtonMain" << 1 << "Buttoninterface"
                             << "SigAddMacroButton" << true;
    QTest::newRow("sensor") << "SensorButton" << 2 << "Sensor"
                            << "" << false;
    QTest::newRow("macro") << "MacroButton" << 3 << "Macro"
                           << "" << false;
    QTest::newRow("lighting") << "LightsButton" << 4 << "LampLight"
                              << "" << false;
    QTest::newRow("advanced") << "Advanced" << 5 << "Advanced"
                              << "SigtVis(0)" << false;
    QTest::newRow("settings") << "FormSetting" << 6 << "FormSetting"
                              << "" << false;
}

void DevicePageTest::pageButtons()
{
    QFETCH(QString, buttonName);
    QFETCH(int, index);
    QFETCH(QString, pageClass);
    QFETCH(QString, signal);
    QFETCH(bool, signalAfterShow);

    HubRecorder hub;
    int indexAtSignal = -1;
    hub.onSignal = [&](const QString &name) {
        if (name == signal)
            indexAtSignal = stack(*page)->currentIndex();
    };
    QToolButton *b = button(*page, buttonName);
    b->click();
    QCOMPARE(stack(*page)->currentIndex(), index);
    QCOMPARE(QString::fromLatin1(stack(*page)->currentWidget()->metaObject()->className()), pageClass);
    QVERIFY(b->isChecked());
    if (!signal.isEmpty()) {
        QCOMPARE(hub.count(signal), 1);
        // The button page is in front before it is told to refresh its
        // macro list; the advanced page is told before it is shown.
        QCOMPARE(indexAtSignal, signalAfterShow ? index : 0);
    }
    QVERIFY(shownBackground(*page).contains(index == 0 ? QStringLiteral("BackGround2.png")
                                                       : QStringLiteral("BackGround.png")));
    QVERIFY(button(*page, QStringLiteral("UpArrow"))->isVisible());
    // Exactly one page button is checked.
    int checked = 0;
    for (const char *name :
         {"PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting"})
        checked += button(*page, QString::fromLatin1(name))->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
}

void DevicePageTest::summaryAfterLeaving()
{
    button(*page, QStringLiteral("LightsButton"))->click();
    emit PostMsg::instance()->SigSecondPageChange();
    QCOMPARE(stack(*page)->currentIndex(), 0);
    QVERIFY(button(*page, QStringLiteral("PreButton"))->isChecked());
    QVERIFY(shownBackground(*page).contains(QStringLiteral("BackGround2.png")));
}

void DevicePageTest::switchRestylesNothing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("picture");
    QTest::newRow("summary to buttons") << "PreButton"
                                        << "ButtonMain"
                                        << "BackGround.png";
    QTest::newRow("buttons to summary") << "ButtonMain"
                                        << "PreButton"
                                        << "BackGround2.png";
    QTest::newRow("summary to settings") << "PreButton"
                                         << "FormSetting"
                                         << "BackGround.png";
    QTest::newRow("macro to summary") << "MacroButton"
                                      << "PreButton"
                                      << "BackGround2.png";
    QTest::newRow("sensor to lighting") << "SensorButton"
                                        << "LightsButton"
                                        << "BackGround.png";
}

void DevicePageTest::switchRestylesNothing()
{
    // A switch shows the new page over its background and restyles nothing:
    // a style sheet set on the page's frame would re-polish every widget of
    // every page (thousands of events, most of the switch's time).
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, picture);
    struct Restyles : QObject
    {
        QWidget *within = nullptr;
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if ((event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) && watched->isWidgetType()
                && (watched == within || within->isAncestorOf(static_cast<QWidget *>(watched))))
                ++count;
            return false;
        }
    } restyles;
    restyles.within = page;
    // Each page's first show polishes it once; that is the first open's cost.
    showEveryPage(*page);
    button(*page, from)->click();
    QApplication::processEvents();
    qApp->installEventFilter(&restyles);
    button(*page, to)->click();
    QApplication::processEvents();
    qApp->removeEventFilter(&restyles);
    // None today; a few would be a page restyling a control of its own.
    QVERIFY2(restyles.count <= 10, qPrintable(QString::number(restyles.count)));
    QVERIFY(shownBackground(*page).contains(picture));

    // Where the two pictures differ, the page shows this one.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/Picture/Dialog/");
    const QImage expected = QImage(dir + picture).convertToFormat(QImage::Format_RGB32);
    const QImage other =
        QImage(dir + (picture == QLatin1String("BackGround.png") ? "BackGround2.png" : "BackGround.png"))
            .convertToFormat(QImage::Format_RGB32);
    const QImage shot = drawnBackground(*page);
    QCOMPARE(shot.size(), expected.size());
    int differing = 0;
    int wrong = 0;
    for (int y = 0; y < expected.height(); y += 3) {
        for (int x = 0; x < expected.width(); x += 3) {
            if (!sameColour(expected.pixel(x, y), other.pixel(x, y), 12)) {
                ++differing;
                if (!sameColour(shot.pixel(x, y), expected.pixel(x, y), 3))
                    ++wrong;
            }
        }
    }
    QVERIFY(differing > 1000);
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2").arg(wrong).arg(differing)));
}

void DevicePageTest::panelLiesUnderThePages_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("language");
    for (const char *picture : {"BackGround.png", "BackGround2.png"})
        for (int language : {0, 1, 2})
            QTest::addRow("%s, language %d", picture, language) << QString::fromLatin1(picture) << language;
}

void DevicePageTest::panelLiesUnderThePages()
{
    // The pages' panel is drawn where the stacked pages sit (cut only by the
    // window's own edge), and no control of any page crosses its border.
    QFETCH(QString, picture);
    QFETCH(int, language);
    const QImage image(QCoreApplication::applicationDirPath() + QStringLiteral("/Picture/Dialog/") + picture);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), page->size());
    QStackedWidget *pages = stack(*page);
    const QRect area(pages->mapTo(page, QPoint(0, 0)), pages->size());
    // A point in the panel clear of the summary's spotlight and value sheet.
    const QRect panel = drawnPanel(image, QPoint(area.left() + 45, area.bottom() - 45));
    QCOMPARE(panel.topLeft(), area.topLeft());
    QCOMPARE(panel.bottom(), qMin(area.bottom(), page->height() - 2));
    QVERIFY2(panel.right() >= qMin(area.right(), page->width() - 1) - 4 && panel.right() < page->width() - 1,
             qPrintable(QString::number(panel.right())));

    emit PostMsg::instance()->SigAllLanguage(language);
    QStringList across;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *shown = pages->widget(i);
        for (QWidget *w : shown->findChildren<QWidget *>()) {
            // Controls only (containers merely hold them), each cut by the
            // frames and scroll views it is shown in.
            if (!w->isVisibleTo(shown) || std::any_of(w->children().cbegin(), w->children().cend(), [w](QObject *c) {
                    return c->isWidgetType() && static_cast<QWidget *>(c)->isVisibleTo(w);
                }))
                continue;
            QRect at(w->mapTo(page, QPoint(0, 0)), w->size());
            for (QWidget *frame = w->parentWidget(); frame != pages; frame = frame->parentWidget())
                at &= QRect(frame->mapTo(page, QPoint(0, 0)), frame->size());
            if (!at.isEmpty() && !panel.contains(at))
                across << QStringLiteral("%1 %2 %3,%4 %5x%6")
                              .arg(QString::fromLatin1(shown->metaObject()->className()), w->objectName())
                              .arg(at.x())
                              .arg(at.y())
                              .arg(at.width())
                              .arg(at.height());
        }
    }
    emit PostMsg::instance()->SigAllLanguage(0);
    QVERIFY2(across.isEmpty(), qPrintable(across.join(QLatin1Char('\n'))));
}

void DevicePageTest::battery_data()
{
    QTest::addColumn<bool>("charging");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("withPercent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gauge");
    QTest::addColumn<QString>("chunk");

    QTest::newRow("15 is low") << false << 15 << true << "15%" << 15 << "rgb(152, 43, 34)";
    QTest::newRow("16 is fine") << false << 16 << true << "16%" << 16 << "rgb(0, 255, 153)";
    QTest::newRow("charging without percent") << true << 80 << false << "80" << 80 << "rgb(0, 255, 153)";
    QTest::newRow("empty") << false << 0 << true << "0%" << 0 << "rgb(152, 43, 34)";
    // Out of range: the gauge keeps the previous value (50, set first).
    QTest::newRow("above 100") << false << 120 << true << "120%" << 50 << "rgb(0, 255, 153)";
}

void DevicePageTest::battery()
{
    QFETCH(bool, charging);
    QFETCH(int, level);
    QFETCH(bool, withPercent);
    QFETCH(QString, text);
    QFETCH(int, gauge);
    QFETCH(QString, chunk);

    QMetaObject::invokeMethod(page, "SlotBattery", Q_ARG(bool, false), Q_ARG(int, 50), Q_ARG(bool, true));
    QMetaObject::invokeMethod(page, "SlotBattery", Q_ARG(bool, charging), Q_ARG(int, level), Q_ARG(bool, withPercent));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label_2"))->text(), text);
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->value(), gauge);
    QVERIFY(look::sheetOf(bar).contains(chunk));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label"))->isVisible(), charging);
}

void DevicePageTest::connectionIcon_data()
{
    QTest::addColumn<bool>("cable");
    QTest::addColumn<QString>("image");
    QTest::newRow("cable") << true << "OnLineUsb.png";
    QTest::newRow("wireless") << false << "OnLineWifi.png";
}

void DevicePageTest::connectionIcon()
{
    QFETCH(bool, cable);
    QFETCH(QString, image);
    emit PostMsg::instance()->SigIsUsb(!cable, true);
    emit PostMsg::instance()->SigIsUsb(cable, !cable);
    auto *icon = page->findChild<QLabel *>(QStringLiteral("label_4"));
    QVERIFY(look::sheetOf(icon).contains(image));
    QVERIFY(icon->isVisibleTo(page));

    // A silent mouse is not shown as connected; its answer brings the icon back.
    emit PostMsg::instance()->SigMouseOffLineo(0);
    QVERIFY(!icon->isVisibleTo(page));
    emit PostMsg::instance()->SigCloseOffOnline();
    QVERIFY(icon->isVisibleTo(page));
    emit PostMsg::instance()->SigMouseOffLineo(1);
    QVERIFY(!icon->isVisibleTo(page));
    emit PostMsg::instance()->SigIsUsb(cable, true); // a full record read
    QVERIFY(icon->isVisibleTo(page));
}

void DevicePageTest::recordingLock_data()
{
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("recording starts") << QList<int>{0} << false;
    QTest::newRow("recording stops") << QList<int>{0, 1} << true;
    QTest::newRow("other index changes nothing") << QList<int>{0, 2} << false;
}

void DevicePageTest::recordingLock()
{
    QFETCH(QList<int>, indices);
    QFETCH(bool, enabled);
    for (int i : indices)
        emit PostMsg::instance()->SigStartRecord(i);
    for (const char *name :
         {"PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting"})
        QCOMPARE(button(*page, QString::fromLatin1(name))->isEnabled(), enabled);
    for (const char *name : {"UpArrow", "MinButton", "CloseButton"})
        QVERIFY(button(*page, QString::fromLatin1(name))->isEnabled());
    emit PostMsg::instance()->SigStartRecord(1);
}

void DevicePageTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("passedOn");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("F12") << int(Qt::Key_F12) << false;
    QTest::newRow("Space") << int(Qt::Key_Space) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
}

void DevicePageTest::keys()
{
    QFETCH(int, key);
    QFETCH(bool, passedOn);

    KeyCatcher window;
    Dialog inner(&window);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&inner, &press);
    QCOMPARE(window.keys.contains(key), passedOn);
}

void DevicePageTest::leavingSequence()
{
    openSimulatedMouse();
    UsbServer_SetPCDriverStatus(1);
    const FlashDataMap record = patternRecord(3, 1, 4);
    currentFlashData = record;
    QFile::remove(deviceCachePath(loadedCacheName.get()));
    hidusb::sim::clearJournal();
    button(*page, QStringLiteral("SensorButton"))->click();

    HubRecorder hub;
    QStringList callsAtReturn;
    bool cacheAtReturn = false;
    hub.onSignal = [&](const QString &name) {
        if (name != QLatin1String("SigChangeMainDialog(0)"))
            return;
        for (const hidusb::sim::JournalEntry &e : hidusb::sim::journal())
            if (e.function == QLatin1String("UsbServer_SetPCDriverStatus")
                || e.function == QLatin1String("UsbServer_Exit"))
                callsAtReturn << e.function + QLatin1Char('(') + e.arguments + QLatin1Char(')');
        cacheAtReturn = QFileInfo::exists(deviceCachePath(loadedCacheName.get()));
    };
    button(*page, QStringLiteral("UpArrow"))->click();

    // Driver status 0, cache saved and report delivery ended before the
    // main window is asked for the list page; the macro page is told last.
    QCOMPARE(hub.described(), QStringList({"SigChangeMainDialog(0)", "SigSetMacroPage"}));
    QCOMPARE(callsAtReturn, QStringList({"UsbServer_SetPCDriverStatus(status=0)", "UsbServer_Exit()"}));
    QVERIFY(cacheAtReturn);
    FlashDataMap cached;
    QVERIFY(loadDeviceCache(loadedCacheName.get(), &cached));
    QVERIFY(sameRecord(cached, record));
    QVERIFY(button(*page, QStringLiteral("PreButton"))->isChecked());
}

void DevicePageTest::closeSavesCacheThenQuits()
{
    loadedCacheName = cacheNameForId(0x1D05);
    const FlashDataMap record = patternRecord(2, 1, 8);
    currentFlashData = record;
    QFile::remove(deviceCachePath(loadedCacheName.get()));
    QSignalSpy quit(PostMsg::instance(), &PostMsg::SigChangeSize);
    button(*page, QStringLiteral("CloseButton"))->click();
    QCOMPARE(quit.count(), 1);
    QCOMPARE(quit.first().first().toInt(), 1);
    FlashDataMap cached;
    QVERIFY(loadDeviceCache(loadedCacheName.get(), &cached));
    QVERIFY(sameRecord(cached, record));

    button(*page, QStringLiteral("MinButton"))->click();
    QCOMPARE(quit.count(), 2);
    QCOMPARE(quit.last().first().toInt(), 0);
}

// The mouse's record could not be kept for showing it while the mouse is
// away: said once, and the page is left all the same.
void DevicePageTest::cacheNotSavedIsSaid()
{
    loadedCacheName = cacheNameForId(0x1D05);
    currentFlashData = patternRecord(2, 1, 8);
    QFile::remove(deviceCachePath(loadedCacheName.get()));
    QSignalSpy quit(PostMsg::instance(), &PostMsg::SigChangeSize);
    ModalHandler modals;
    QStringList texts;
    modals.queue(keepText(&texts));
    {
        FileSizeLimit full(1);
        QVERIFY(full.active());
        button(*page, QStringLiteral("CloseButton"))->click();
    }
    QCOMPARE(modals.seen, QStringList({"UpDateWarning"}));
    QCOMPARE(texts, QStringList{catalogueText("home", "NotSaved")});
    QCOMPARE(quit.count(), 1);
    QVERIFY(!QFile::exists(deviceCachePath(loadedCacheName.get())));
}

void DevicePageTest::noticeFollowsEachAnnouncement()
{
    // A configuration change announced by the device makes the notice wait
    // for fresh refills; the next ordinary attach gets the reload again.
    UpDataParam *notice = page->waitNotice();
    passOnline = true;
    deviceOnline = true;
    QObject scope; // the looks below go with the case
    bool refreshSeen = false;
    QTimer::singleShot(noticeStartMs() / 5, &scope,
                       [&] { refreshSeen = notice->isVisible() && notice->waitForRefresh; });
    refillDuringTheJob();
    emit PostMsg::instance()->SigUpDataParam(1);
    QVERIFY(waitedOut(notice));
    QVERIFY(refreshSeen);

    bool reloadSeen = false;
    QTimer::singleShot(noticeStartMs() / 5, &scope,
                       [&] { reloadSeen = notice->isVisible() && !notice->waitForRefresh; });
    refillDuringTheJob();
    emit PostMsg::instance()->SigUpDataParam(0);
    QVERIFY(waitedOut(notice));
    QVERIFY(reloadSeen);
    // The reload job cleared the flags it waited for.
    QVERIFY(!lightPageRefreshed && !sensorPageRefreshed && !buttonPageRefreshed);
}

// Another notice with a loop of its own (an import's, saying what its file
// waits for) opens while the wait notice is open and stays after the wait
// closed; the mouse's button is pressed meanwhile. The announcement that
// follows opens the wait notice again, on top, and its job runs to its end.
// A notice in a loop of its own could not: its loop would still be on the
// stack under the other notice's, and the announcement would show nothing.
void DevicePageTest::announcedUnderAnotherNoticeItShows()
{
    UpDataParam *notice = page->waitNotice();
    passOnline = true;
    deviceOnline = true;
    QObject scope; // what runs below goes with the case
    QDialog other;
    other.setWindowModality(Qt::ApplicationModal);
    int step = 0;
    bool shownAgain = false;
    bool onTop = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &scope, [&] {
        const bool waitOver = !notice->isVisible() && !notice->jobRunning();
        if (step == 0 && waitOver) {
            step = 1;
            refillDuringTheJob();
            emit PostMsg::instance()->SigUpDataParam(1);
            shownAgain = notice->isVisible();
            onTop = QApplication::activeModalWidget() == notice;
        } else if (step == 1 && waitOver) {
            step = 2;
            other.close();
        }
    });
    QTimer::singleShot(noticeStartMs() / 5, &scope, [&] {
        poll.start(5);
        other.exec();
    });
    refillDuringTheJob();
    emit PostMsg::instance()->SigUpDataParam(1);
    QTRY_VERIFY_WITH_TIMEOUT(step == 2 && !other.isVisible(), 30000);
    QVERIFY(waitedOut(notice));
    QVERIFY(shownAgain);
    QVERIFY(onTop);
}

// The wait ran out and tells of a silent mouse, in a notice with a loop of
// its own; the mouse answers again meanwhile and its read is announced. The
// wait notice, closed, does not start over inside the job still telling:
// it opens again once that job has ended, and waits for the read.
void DevicePageTest::announcedAsTheWaitTellsASilenceItWaitsAgain()
{
    UpDataParam *notice = page->waitNotice();
    passOnline = true;
    deviceOnline = true;
    QObject scope; // what runs below goes with the case
    bool toldSilent = false;
    bool openInTheTelling = true;
    connect(PostMsg::instance(), &PostMsg::SigMouseOffLineo, &scope, [&](int) {
        toldSilent = true;
        QDialog offline;
        offline.setWindowModality(Qt::ApplicationModal);
        QTimer::singleShot(0, &offline, [&] {
            refillDuringTheJob();
            emit PostMsg::instance()->SigUpDataParam(1);
            openInTheTelling = notice->isVisible();
            offline.close();
        });
        offline.exec();
    });
    int shows = 0;
    struct Shows : QObject
    {
        QObject *watched;
        int *count;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            *count += o == watched && e->type() == QEvent::Show;
            return false;
        }
    } watch;
    watch.watched = notice;
    watch.count = &shows;
    notice->installEventFilter(&watch);
    // Nothing refills the pages: the wait runs out.
    emit PostMsg::instance()->SigUpDataParam(1);
    QTRY_VERIFY_WITH_TIMEOUT(toldSilent && shows == 2 && !notice->isVisible() && !notice->jobRunning(), 30000);
    notice->removeEventFilter(&watch);
    QVERIFY(!openInTheTelling);
    // The second wait saw the read it was opened for: no second silence.
    QCOMPARE(notice->pollsWaited(), 1);
}

void DevicePageTest::leavingEndsTheWait_data()
{
    QTest::addColumn<int>("refresh");
    QTest::addColumn<bool>("inTheWait"); // left in the job's first poll, or before the job
    QTest::newRow("before the job, reload") << 0 << false;
    QTest::newRow("during the wait, reload") << 0 << true;
    QTest::newRow("during the wait, refresh") << 1 << true;
}

void DevicePageTest::leavingEndsTheWait()
{
    // The device went away while its settings were awaited: the main window
    // leaves the device page, and no time-out notice follows on the list.
    QFETCH(int, refresh);
    QFETCH(bool, inTheWait);
    passOnline = true;
    deviceOnline = false;
    HubRecorder hub;
    const auto leave = [] { emit PostMsg::instance()->SigSecondPageChange(); };
    // As soon as the notice is open, or in its job's first poll.
    if (inTheWait)
        inTheNextJobsFirstPoll(leave);
    else
        QTimer::singleShot(0, leave);
    emit PostMsg::instance()->SigUpDataParam(refresh);
    QVERIFY(waitedOut(page->waitNotice()));
    // The poll under way ends; the rest of the wait does not run.
    QCOMPARE(page->waitNotice()->pollsWaited(), inTheWait ? 1 : 0);
    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), 0);
    // The next announcement waits again as usual.
    QObject scope;
    bool shown = false;
    QTimer::singleShot(noticeStartMs() / 5, &scope, [&] { shown = page->waitNotice()->isVisible(); });
    refillDuringTheJob();
    emit PostMsg::instance()->SigUpDataParam(0);
    QVERIFY(waitedOut(page->waitNotice()));
    QVERIFY(shown);
    QCOMPARE(hub.count("SigMouseOffLineo(1)"), 0);
}

void DevicePageTest::releasingThePageWhileAPassWaitsOpensNothing()
{
    // Quitting while the device link is busy: a worker pass waits in a
    // blocking refill for this thread, and an announcement for the wait
    // notice is already queued to the device page. Releasing the page must
    // end promptly and open no dialog on the way.
    struct DialogWatch : QObject
    {
        QStringList shown;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
                shown << QString::fromLatin1(watched->metaObject()->className());
            return false;
        }
    } watch;
    // One device page, as in the program.
    delete page;
    page = nullptr;
    auto *released = new Dialog(nullptr);
    released->show();
    QVERIFY(workerThread);
    qApp->installEventFilter(&watch);

    DeviceAllInfo mouse;
    mouse.path = QStringLiteral("no-such-device");
    mouse.id = 0x7F7F; // no cache file under this name: the pass resets the pages
    workerThread->SlotSelectMouseInfo(mouse);
    currentDevicePath = mouse.path.toLocal8Bit();
    deviceOnline = false;
    devicePageActive = 1;
    runRequested = true;
    workerThread->start();
    QElapsedTimer spin;
    spin.start();
    while (!offlinePending && spin.elapsed() < 30000)
        std::this_thread::yield();
    QVERIFY(offlinePending);
    const QPointer<Worker> pass = workerThread;
    // What the hub posts to the page for the pass's SigUpDataParam(0).
    QMetaObject::invokeMethod(
        released, [released] { released->SlotUpDataParam(0); }, Qt::QueuedConnection);

    delete released;
    qApp->removeEventFilter(&watch);
    QCOMPARE(watch.shown, QStringList());
    // The pass ended while the page was released, not after the release
    // gave up waiting for it.
    QVERIFY(!pass || !pass->isRunning());
    QVERIFY(workerThread == nullptr);
}

void DevicePageTest::theNoticeGoesWithThePage_data()
{
    QTest::addColumn<bool>("inTheJob"); // released in the job's first poll, or before the job
    QTest::newRow("released before the job") << false;
    QTest::newRow("released in the job's wait") << true;
}

// The page's wait notice is the page's: released with it, it neither stays
// behind nor runs its job for a device nobody shows any more.
void DevicePageTest::theNoticeGoesWithThePage()
{
    QFETCH(bool, inTheJob);
    passOnline = true;
    deviceOnline = false;
    auto *own = new Dialog(nullptr);
    own->show();
    const QPointer<UpDataParam> notice = own->waitNotice();
    HubRecorder hub;
    int jobs = 0;
    const QMetaObject::Connection counting =
        connect(PostMsg::instance(), &PostMsg::SigSetver, this, [&jobs](int kind) { jobs += kind == 4; });
    const auto release = [own] { delete own; };
    if (inTheJob)
        inTheNextJobsFirstPoll(release);
    else
        QTimer::singleShot(0, release);
    emit PostMsg::instance()->SigUpDataParam(0);
    // A notice whose job was under way goes once the job has returned.
    QTRY_VERIFY(notice.isNull());
    QCOMPARE(jobs, inTheJob ? 1 : 0);
    disconnect(counting);
    // Nothing of the released page's wait is told.
    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), 0);
}

void DevicePageTest::aQuitEndsTheWait_data()
{
    QTest::addColumn<int>("refresh");
    QTest::addColumn<bool>("inTheWait"); // the quit in the job's first poll, or before the job
    QTest::newRow("before the job, reload") << 0 << false;
    QTest::newRow("during the wait, reload") << 0 << true;
    QTest::newRow("during the wait, refresh") << 1 << true;
}

// The window's quit tells the writer first, then waits a moment with events
// running, far shorter than the notice's start pause: a job waiting out that
// pause then comes due at once, and one waiting for the pages ends; either
// tells no time-out (a notice would hold the quit up until clicked).
void DevicePageTest::aQuitEndsTheWait()
{
    QFETCH(int, refresh);
    QFETCH(bool, inTheWait);
    passOnline = true;
    deviceOnline = true;
    // A closing writer stays so until it is made anew.
    const auto anew = qScopeGuard([] { Writer::instance()->resetForTests(); });
    auto own = std::make_unique<Dialog>(nullptr);
    own->show();
    HubRecorder hub;
    std::unique_ptr<noticewatch::OpenAPollLater> pauseSatOut;
    bool openAtTheQuit = false;
    QObject scope; // the look below goes with the case
    if (inTheWait) {
        inTheNextJobsFirstPoll([] { endWritesForQuit(); });
    } else {
        QTimer::singleShot(0, &scope, [&] {
            openAtTheQuit = own->waitNotice()->isVisible();
            endWritesForQuit();
            pauseSatOut = std::make_unique<noticewatch::OpenAPollLater>(own->waitNotice());
        });
    }
    emit PostMsg::instance()->SigUpDataParam(refresh);
    QVERIFY(waitedOut(own->waitNotice()));
    QCOMPARE(own->waitNotice()->pollsWaited(), inTheWait ? 1 : 0);
    QCOMPARE(hub.count("SigMouseOffLineo(0)") + hub.count("SigMouseOffLineo(1)"), 0);
    if (!inTheWait) {
        QVERIFY(openAtTheQuit);
        QTRY_VERIFY(pauseSatOut->looked);
        QVERIFY(!pauseSatOut->open);
    }
}

VELMORAX_TEST_MAIN(DevicePageTest)
#include "tst_devicepage.moc"
