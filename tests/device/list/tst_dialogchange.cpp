// The device list page with simulated devices attached: views, arrows,
// pictures and badges, the duplicate notice, the repair prompt, the language
// box and what pressing a device button does.

#include "app/widgets/look.h"
#include "support/filesizelimit.h"
#include "support/listfixture.h"
#include "support/modalhandler.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include "app/configini.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/devicestate.h"
#include "device/discovery.h"
#include "device/firmwarecheck.h"
#include "device/list/dialogchange.h"
#include "device/list/match.h"
#include "device/list/mytoolbuttonenter.h"
#include "pages/settings/updaterepair.h"
#include "platform/desktop/fonts.h"
#include "platform/registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using namespace listtest;

namespace {

// Registry value name for the recorded mouse version; init removes it and the choice rows set it.
const QString kMouseVerKey = QStringLiteral("MouseVer8629");

// Counts how often a list measures its rows.
class MeasureCounter : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Counts each row measurement before passing it to the default delegate; the view calls this
    // const method, so the count has to be mutable.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++count;
        return QStyledItemDelegate::sizeHint(option, index);
    }

    mutable int count = 0;
};

} // namespace

// Drives one DialogChange page per test against the simulated HID library. init builds and shows a
// fresh page with the library's callback stopped. Each test loads a device set with LOAD_DEVICES
// and calls rebuild to run the change handler itself, then checks widgets by object name and the
// PostMsg signals logged in recorded. cleanup undoes init so that no connection or pending rebuild
// reaches the next test.
class TestDialogChange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then runs init before and cleanup after every other slot,
    // running a test slot once per row of its _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void sevenDevicesPageWithTheArrows();
    void pictures_data();
    void pictures();
    void hoveringRepaintsOnlyThatButton();
    void identicalDevicesRaiseTheNoticeAndShowNoButtons();
    void aChangeDuringTheNoticeWaitsForIt();
    void mouseOnACableNextToItsReceiver();
    void lastDeviceGoneLeavesThePrompt();
    void repairButtonFollowsTheUpgradeRecord();
    void repairPromptOfAHiddenPage();
    void promptsFit_data();
    void promptsFit();
    void languageBoxStoresTheChoice();
    void languageNotSavedIsSaid();
    void languageListShowsEveryNameWhole();
    void tipsFollowTheLanguage();
    void choosingADeviceOpensIt();
    void choice_data();
    void choice();
    void staleButtonOpensNothing();
    void aRebuildDuringAChoiceKeepsThePressedButton();

private:
    void rebuild();
    QToolButton *button(int n) const;
    // Text form of each PostMsg signal in the order it arrived, filled by the lambdas that init
    // connects.
    QStringList recorded;
    // Created by init and destroyed by cleanup; one test destroys it early to build its own
    // unshown page.
    std::unique_ptr<DialogChange> page;
    // The page looks for firmware images in this folder; init empties it before every test.
    QTemporaryDir imageDir;
    // Connections to the PostMsg singleton, which outlives each test; cleanup disconnects them.
    QList<QMetaObject::Connection> connections;
};

void TestDialogChange::initTestCase()
{
    // The catalogue is loaded once for all tests, since many compare label text with
    // catalogueText.
    loadTextCatalogue();
    QVERIFY(imageDir.isValid());
    setFirmwareImageFolder(imageDir.path());
}

void TestDialogChange::init()
{
    // Every test starts with an empty device state, no interrupted-upgrade record, no recorded
    // mouse version and no firmware images, so one row cannot see another's leftovers.
    resetDeviceStateForTests();
    registry::remove(QString::fromLatin1(registry::kDriveTestKey), "UpdateFailInfo");
    registry::remove(QString::fromLatin1(registry::kDriveTestKey), kMouseVerKey);
    for (const QString &f : QDir(imageDir.path()).entryList(QDir::Files))
        QFile::remove(imageDir.path() + "/" + f);
    // Cleared so the choice tests can tell whether a press set a pairing target.
    pairingTargetSet = false;
    pairingTarget = DeviceAllInfo();
    recorded.clear();
    PostMsg *hub = PostMsg::instance();
    // Signals are logged as "Name(args)" strings so a test can compare a whole sequence at once;
    // the bools print as 0 or 1.
    connections << connect(hub, &PostMsg::SigIsUsb,
                           [this](bool usb, bool vis) { recorded << QString("SigIsUsb(%1,%2)").arg(usb).arg(vis); });
    connections << connect(hub, &PostMsg::SigSetver, [this](int i) { recorded << QString("SigSetver(%1)").arg(i); });
    connections << connect(hub, &PostMsg::SigMouseIndex,
                           [this](int i) { recorded << QString("SigMouseIndex(%1)").arg(i); });
    connections << connect(hub, &PostMsg::SigSelectMouseInfo,
                           [this](DeviceAllInfo info) { recorded << "SigSelectMouseInfo(" + info.path + ")"; });
    connections << connect(hub, &PostMsg::SigLabelTextB,
                           [this](QString a, QString b) { recorded << "SigLabelTextB(" + a + "," + b + ")"; });
    connections << connect(hub, &PostMsg::SigChangeMainDialog,
                           [this](int i) { recorded << QString("SigChangeMainDialog(%1)").arg(i); });

    // The page arms the library's callback; with nothing attached its first
    // call finds nothing. Then the test stops it and runs the callback
    // itself, so every rebuild is one it asked for.
    LOAD_DEVICES(QJsonArray());
    page.reset(new DialogChange(nullptr));
    // The settings page's dialogs, as the shell hands them to the list page.
    page->setListPageDialogs(&settingsListPageDialogs());
    page->show();
    // The 50 ms wait lets the armed callback make its first, empty pass before it is stopped.
    QTest::qWait(50);
    StopUsbChanged();
    // A call under way at the stop has ended and handed its rebuild to
    // this thread, which the short wait runs: none comes later.
    QVERIFY(hidusb::sim::waitIdle());
    QTest::qWait(20);
}

void TestDialogChange::cleanup()
{
    for (const auto &c : qAsConst(connections))
        disconnect(c);
    connections.clear();
    page.reset();
    // The callback is stopped again and the library waited on, so no rebuild started during the
    // test runs into the next test's fresh state.
    StopUsbChanged();
    QVERIFY(hidusb::sim::waitIdle());
    QTest::qWait(20);
}

// Rebuilds the page for the devices now attached.
void TestDialogChange::rebuild()
{
    // Runs the change handler directly, since init stopped the library's own calls.
    onListDeviceChanged();
    // Widgets of earlier rebuilds go away through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QToolButton *TestDialogChange::button(int n) const
{
    // Buttons are named "btn0", "btn1" and so on; the result is null when no such button exists,
    // and layout reports that by name.
    return page->findChild<QToolButton *>(QStringLiteral("btn%1").arg(n));
}

void TestDialogChange::layout_data()
{
    // A view holds up to three buttons, and device n sits on view n / 3, so seven devices fill
    // views 0, 1 and 2 with the seventh (n = 6) alone on view 2. The last button on a view sits at
    // x 305, 445 or 600 when the view holds one, two or three buttons.
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("views");
    QTest::addColumn<QPoint>("lastButton"); // place of the last device's button on its view
    QTest::newRow("one") << 1 << 1 << QPoint(305, 0);
    QTest::newRow("two") << 2 << 1 << QPoint(445, 0);
    QTest::newRow("three") << 3 << 1 << QPoint(600, 0);
    QTest::newRow("four") << 4 << 2 << QPoint(305, 0);
    QTest::newRow("five") << 5 << 2 << QPoint(445, 0);
    QTest::newRow("seven") << 7 << 3 << QPoint(305, 0);
}

void TestDialogChange::layout()
{
    QFETCH(int, devices);
    QFETCH(int, views);
    QFETCH(QPoint, lastButton);

    LOAD_DEVICES(distinctReceivers(devices));
    rebuild();
    auto *stack = page->findChild<QStackedWidget *>("stackedWidget");
    QCOMPARE(listedDevices.size(), devices);
    QCOMPARE(stack->count(), views);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(deviceButtons.size(), devices);
    for (int n = 0; n < devices; ++n) {
        QToolButton *b = button(n);
        QVERIFY2(b, qPrintable(QString("btn%1").arg(n)));
        // For example, the fifth device (n = 4) belongs to view 1.
        QCOMPARE(b->parentWidget(), stack->widget(n / 3));
        QCOMPARE(b->size(), QSize(284, 360));
    }
    QCOMPARE(button(devices - 1)->pos(), lastButton);
    // With three or more devices the first button starts at the view's left edge; a single button
    // sits at 305 instead.
    if (devices >= 3)
        QCOMPARE(button(0)->pos(), QPoint(0, 0));
    // The right arrow shows only when a second view exists, that is with more than three devices;
    // the left arrow stays hidden on the first view.
    QCOMPARE(page->findChild<QWidget *>("RightButton")->isHidden(), devices <= 3);
    QVERIFY(page->findChild<QWidget *>("LeftButton")->isHidden());
    // With devices listed, the label_2 prompt is hidden and label_3 is shown; an empty or refused
    // list swaps them, as later tests check.
    QVERIFY(page->findChild<QWidget *>("label_2")->isHidden());
    QVERIFY(!page->findChild<QWidget *>("label_3")->isHidden());
}

void TestDialogChange::sevenDevicesPageWithTheArrows()
{
    LOAD_DEVICES(distinctReceivers(7));
    rebuild();
    auto *stack = page->findChild<QStackedWidget *>("stackedWidget");
    auto *left = page->findChild<QToolButton *>("LeftButton");
    auto *right = page->findChild<QToolButton *>("RightButton");

    // One arrow press, the view expected after it and which arrows should then show; the steps run
    // in order starting from view 0.
    struct Step
    {
        QToolButton *press;
        int view;
        bool leftShown;
        bool rightShown;
    };
    const Step steps[] = {
        {right, 1, false, true}, // a middle view keeps the arrows as they were
        {right, 2, true, false}, // the last view: Left appears, Right goes
        {left, 1, true, false},
        {left, 0, false, true},
    };
    for (const Step &s : steps) {
        QTest::mouseClick(s.press, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), s.view);
        QCOMPARE(!left->isHidden(), s.leftShown);
        QCOMPARE(!right->isHidden(), s.rightShown);
    }
}

void TestDialogChange::pictures_data()
{
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("badge"); // "" for none
    QTest::addColumn<bool>("markerShown");
    QTest::addColumn<QString>("icon"); // "" when hidden

    // Model 29 shows OnLine0.png and models 30 and 31 show OnLine1.png; the badge names the
    // receiver's rate.
    QTest::newRow("model 29 behind the 8K receiver") << receiverWithMouse("a", 8, 29) << "OnLine0.png"
                                                     << "8KHz.png" << false << "OnLineWifi.png";
    QTest::newRow("model 30 behind the 1K receiver") << receiverWithMouse("a", 1, 30) << "OnLine1.png"
                                                     << "1KHz.png" << false << "OnLineWifi.png";
    QTest::newRow("2K receiver") << receiverWithMouse("a", 2, 30) << "OnLine1.png"
                                 << "2KHz.png" << false << "OnLineWifi.png";
    QTest::newRow("4K receiver") << receiverWithMouse("a", 4, 31) << "OnLine1.png"
                                 << "4KHz.png" << false << "OnLineWifi.png";
    // An asleep mouse gets the DisOnlin0.png picture, shows the marker and hides the link icon.
    QTest::newRow("mouse asleep") << receiverWithMouse("a", 8, 29, false) << "DisOnlin0.png"
                                  << "8KHz.png" << true << "";
    // The same 8K receiver with cid 1 is not recognised: it gets Unknow.png and the 1KHz badge,
    // not 8KHz.
    QTest::newRow("unrecognised receiver") << receiverWithMouse("a", 8, 29, true, {{"cid", 1}}) << "Unknow.png"
                                           << "1KHz.png" << false << "OnLineWifi.png";
    QTest::newRow("mouse on its cable") << QJsonArray{cabledMouse("c", 29)} << "OnLine0.png"
                                        << "?" << false << "OnLineUsb.png";
}

void TestDialogChange::pictures()
{
    QFETCH(QJsonArray, devices);
    QFETCH(QString, picture);
    QFETCH(QString, badge);
    QFETCH(bool, markerShown);
    QFETCH(QString, icon);

    LOAD_DEVICES(devices);
    rebuild();
    QCOMPARE(listedDevices.size(), 1);
    // The picture is checked through the button's style sheet, which must name the file under
    // listPictureDir.
    QVERIFY(look::sheetOf(button(0)).contains(listPictureDir + picture));
    auto *marker = page->findChild<QLabel *>("label0");
    auto *iconLabel = page->findChild<QLabel *>("UsbWifi0");
    QVERIFY(marker && iconLabel);
    // The marker and the link icon share one spot, so at most one of them may be visible, as the
    // check below holds.
    QCOMPARE(marker->pos(), QPoint(530, 20));
    QCOMPARE(iconLabel->pos(), QPoint(530, 20));
    QCOMPARE(!marker->isHidden(), markerShown);
    QCOMPARE(!iconLabel->isHidden(), !icon.isEmpty());
    if (!icon.isEmpty())
        QVERIFY(look::sheetOf(iconLabel).contains(icon));
    QVERIFY(!(marker->isVisible() && iconLabel->isVisible()));
    if (badge == "?") // a cabled mouse: a badge only for the codes that have one
        badge = rateBadgeName(listedDevices.first().linkCode);
    // With one device listed there is a single rate badge or none, placed at (312, 10).
    QCOMPARE(rateBadges.size(), badge.isEmpty() ? 0 : 1);
    if (!badge.isEmpty()) {
        QVERIFY(look::sheetOf(rateBadges.first()).contains(badge));
        QCOMPARE(rateBadges.first()->pos(), QPoint(312, 10));
    }
}

void TestDialogChange::hoveringRepaintsOnlyThatButton()
{
    LOAD_DEVICES(concat({receiverWithMouse("a", 1, 29), receiverWithMouse("b", 8, 29)}));
    rebuild();
    QVERIFY(look::sheetOf(button(0)).contains("OnLine0.png"));
    QVERIFY(look::sheetOf(button(1)).contains("OnLine0.png"));
    // Both mice are put to sleep after the rebuild, so only a widget that reads the state again
    // shows the change.
    QVERIFY(hidusb::sim::sleep("a-mouse"));
    QVERIFY(hidusb::sim::sleep("b-mouse"));
    QEvent enter(QEvent::Enter);
    // Only button 1 gets the Enter event. It must switch to the asleep picture and marker while
    // button 0 keeps its online picture, which shows that a hover refreshes only the hovered
    // button and runs no rebuild.
    QCoreApplication::sendEvent(button(1), &enter);
    QVERIFY(look::sheetOf(button(1)).contains("DisOnlin0.png"));
    QVERIFY(!page->findChild<QLabel *>("label1")->isHidden());
    QVERIFY(look::sheetOf(button(0)).contains("OnLine0.png"));
    QVERIFY(page->findChild<QLabel *>("label0")->isHidden());
}

void TestDialogChange::identicalDevicesRaiseTheNoticeAndShowNoButtons()
{
    // Two receivers built alike count as identical: the page raises one QuestiondialogB notice,
    // lists nothing and shows the no-device prompt.
    LOAD_DEVICES(concat({receiverWithMouse("a", 8), receiverWithMouse("b", 8)}));
    ModalHandler modals;
    rebuild();
    QCOMPARE(modals.seen, QStringList{"QuestiondialogB"});
    QVERIFY(deviceButtons.isEmpty());
    QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->count(), 0);
    QVERIFY(!page->findChild<QWidget *>("label_2")->isHidden());
    QVERIFY(page->findChild<QWidget *>("label_3")->isHidden());
}

void TestDialogChange::aChangeDuringTheNoticeWaitsForIt()
{
    LOAD_DEVICES(concat({receiverWithMouse("a", 8), receiverWithMouse("b", 8)}));
    ModalHandler modals;
    // While the first notice is open the devices change again; that change
    // is looked at once the notice is closed, not inside it.
    modals.queue([](QDialog *d) {
        LOAD_DEVICES(receiverWithMouse("a", 8));
        onListDeviceChanged();
        d->reject();
    });
    rebuild();
    QCOMPARE(modals.seen, QStringList{"QuestiondialogB"});
    // Only one dialog level was ever open: the change made inside the notice did not open a second
    // notice within it.
    QCOMPARE(modals.deepest, 1);
    // Once the notice closes, the later set with one receiver wins: one listed device and one
    // button.
    QCOMPARE(listedDevices.size(), 1);
    QCOMPARE(deviceButtons.size(), 1);
}

void TestDialogChange::mouseOnACableNextToItsReceiver()
{
    // The cabled mouse names receiver "a", so the two enumerated devices are listed as one, marked
    // wired and shown with the USB icon.
    LOAD_DEVICES(concat({receiverWithMouse("a", 8), QJsonArray{cabledMouse("cable", 29, "a")}}));
    rebuild();
    QCOMPARE(listedDevices.size(), 1);
    QCOMPARE(enumeratedDevices.size(), 2);
    QCOMPARE(deviceButtons.size(), 1);
    QVERIFY(listedDevices.first().wired);
    QVERIFY(look::sheetOf(page->findChild<QLabel *>("UsbWifi0")).contains("OnLineUsb.png"));
}

void TestDialogChange::lastDeviceGoneLeavesThePrompt()
{
    LOAD_DEVICES(distinctReceivers(4));
    rebuild();
    // Four devices make two views, so the right arrow shows before the devices go away.
    QVERIFY(!page->findChild<QWidget *>("RightButton")->isHidden());
    LOAD_DEVICES(QJsonArray());
    rebuild();
    QVERIFY(deviceButtons.isEmpty());
    QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget")->count(), 0);
    QVERIFY(!page->findChild<QWidget *>("label_2")->isHidden());
    QVERIFY(page->findChild<QWidget *>("label_3")->isHidden());
    QVERIFY(page->findChild<QWidget *>("RightButton")->isHidden());
    QVERIFY(page->findChild<QWidget *>("LeftButton")->isHidden());
    // The old widgets go away through the event loop.
    QTRY_VERIFY(page->findChildren<mytoolButtonEnter *>().isEmpty());
}

void TestDialogChange::repairButtonFollowsTheUpgradeRecord()
{
    // With no interrupted-upgrade record, Repair is hidden and the prompt asks for a device; the
    // text must not be empty, or the comparison could pass between two empty strings.
    LOAD_DEVICES(QJsonArray());
    rebuild();
    auto *repair = page->findChild<QWidget *>("Repair");
    auto *prompt = page->findChild<QLabel *>("label_2");
    QVERIFY(repair->isHidden());
    QCOMPARE(prompt->text(), catalogueText("home", "PleaseEnter"));
    QVERIFY(!prompt->text().isEmpty());

    // Once an UpdateFailInfo value is stored, the next rebuild shows Repair and switches the
    // prompt to RepairDevice.
    registry::setValue(QString::fromLatin1(registry::kDriveTestKey), "UpdateFailInfo", "211,8,86,29");
    rebuild();
    QVERIFY(!repair->isHidden());
    QCOMPARE(prompt->text(), catalogueText("home", "RepairDevice"));

    // SigUpDateButton(true) alone hides Repair again and restores the prompt, without a rebuild.
    emit PostMsg::instance()->SigUpDateButton(true);
    QVERIFY(repair->isHidden());
    QCOMPARE(prompt->text(), catalogueText("home", "PleaseEnter"));
}

void TestDialogChange::repairPromptOfAHiddenPage()
{
    // A page built (or re-texted) while it is not on screen still shows the
    // repair prompt when an upgrade was interrupted.
    page.reset();
    // The shared page is already destroyed, so only the unshown page below reacts to the language
    // signals.
    registry::setValue(QString::fromLatin1(registry::kDriveTestKey), "UpdateFailInfo", "210,0,86,29");
    DialogChange hidden(nullptr);
    // Building a page arms the library's callback, as in init, so it is stopped here as well.
    StopUsbChanged();
    auto *prompt = hidden.findChild<QLabel *>("label_2");
    // The prompt is already right at construction, in the current language.
    QCOMPARE(prompt->text(), catalogueText("home", "RepairDevice", languageIndex));
    emit PostMsg::instance()->SigAllLanguage(2);
    QCOMPARE(prompt->text(), catalogueText("home", "RepairDevice", 2));
    QVERIFY(prompt->text() != catalogueText("home", "PleaseEnter", 2));
    // Restores the language for the tests that follow.
    emit PostMsg::instance()->SigAllLanguage(languageIndex);
}

void TestDialogChange::promptsFit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("language");
    // Two prompts times three languages give six rows.
    for (const char *key : {"PleaseEnter", "FilesDamaged"})
        for (int language : {0, 1, 2})
            QTest::addRow("%s, language %d", key, language) << QString::fromLatin1(key) << language;
}

// What the page asks of the user when it lists no device, shown whole and
// reading well in every language.
void TestDialogChange::promptsFit()
{
    QFETCH(QString, key);
    QFETCH(int, language);
    fonts::installSubstitutions(); // the stand-in fonts the program uses
    const QString text = catalogueText(QStringLiteral("home"), key, language);
    QVERIFY(!text.isEmpty());
    // textfit::problem returns an empty string when the text fits label_2, and otherwise a
    // description that becomes the failure message.
    const QString problem = textfit::problem(page->findChild<QLabel *>("label_2"), text);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestDialogChange::languageBoxStoresTheChoice()
{
    LOAD_DEVICES(QJsonArray());
    rebuild();
    QList<int> all, sameB;
    connections << connect(PostMsg::instance(), &PostMsg::SigAllLanguage, [&all](int i) { all << i; });
    connections << connect(PostMsg::instance(), &PostMsg::SigLanguageSameB, [&sameB](int i) { sameB << i; });
    // The language starts at 2 both in memory and in the ini file, so choosing 0 is a real change.
    languageIndex = 2;
    MacroIni::instance()->setValue("Language", "Language", "2");
    auto *box = page->findChild<QComboBox *>("comboBox");
    // One entry per language the program speaks, so the box always names
    // the current one.
    QCOMPARE(box->count(), 3);
    // Emitting activated stands in for the user picking the first entry.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0));
    QCOMPARE(MacroIni::instance()->value("Language", "Language"), QStringLiteral("0"));
    QCOMPARE(languageIndex, 0);
    // Each of the two language signals fires exactly once, carrying the new index.
    QCOMPARE(all, QList<int>{0});
    QCOMPARE(sameB, QList<int>{0});

    // The settings page's chooser moves the box along without a signal.
    emit PostMsg::instance()->SigLanguageSameA(2);
    QCOMPARE(box->currentIndex(), 2);
    // Moving the box this way emits no further SigAllLanguage.
    QCOMPARE(all, QList<int>{0});
}

// The open language list, in the box's font (scaled here), shows each
// language's name on a row of its own as large as that name needs. While
// the box is closed its list is not measured: a new font or style sheet
// would have it measure a language's name in a script whose font the closed
// box never draws, and the window's first frame waited for that font.
void TestDialogChange::languageListShowsEveryNameWhole()
{
    fonts::installSubstitutions(); // the stand-in fonts the program uses
    auto *box = page->findChild<QComboBox *>("comboBox");
    // The delegate is parented to the box, so it is destroyed along with it.
    auto *measuring = new MeasureCounter(box);
    box->setItemDelegate(measuring);
    look::scaleFonts(page.get(), 1.5f);
    // The box's own sheet, as the window's first show puts it on.
    box->setStyleSheet(look::sheetOf(box));
    // Pending events run here, so any measuring a closed box would do happens before the count is
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(measuring->count, 0);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // The popup list uses the box's scaled font.
    QCOMPARE(view->font().pointSizeF(), box->font().pointSizeF());
    QRect above;
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = box->model()->index(row, 0);
        const QRect rect = view->visualRect(index);
        const QSize needed = view->sizeHintForIndex(index);
        QVERIFY2(rect.height() >= needed.height() && rect.width() >= needed.width(),
                 qPrintable(QStringLiteral("%1: %2x%3 for %4x%5")
                                .arg(box->itemText(row))
                                .arg(rect.width())
                                .arg(rect.height())
                                .arg(needed.width())
                                .arg(needed.height())));
        // Each row starts no higher than the bottom of the row above, so rows do not overlap.
        QVERIFY2(row == 0 || rect.top() >= above.bottom(), qPrintable(box->itemText(row)));
        // The list opens tall enough for every name.
        QVERIFY2(view->viewport()->rect().contains(rect), qPrintable(box->itemText(row)));
        above = rect;
    }
    // Opening the list does measure its rows.
    QVERIFY(measuring->count > 0);
    box->hidePopup();
}

void TestDialogChange::languageNotSavedIsSaid()
{
    LOAD_DEVICES(QJsonArray());
    rebuild();
    // The stored language starts at 0, so choosing 2 is a change.
    MacroIni::instance()->setValue("Language", "Language", "0");
    ModalHandler modals;
    QStringList texts;
    modals.queue(keepText(&texts));
    {
        // The limit holds only inside this block, while the choice is made; active() confirms that
        // it took effect.
        FileSizeLimit full(1);
        QVERIFY(full.active());
        QMetaObject::invokeMethod(page->findChild<QComboBox *>("comboBox"), "activated", Q_ARG(int, 2));
    }
    // The language holds for this run all the same.
    QCOMPARE(languageIndex, 2);
    // The warning may open after the choice returns, so this check retries.
    QTRY_COMPARE(modals.seen, QStringList({"UpDateWarning"}));
    // The warning text comes from the catalogue in the newly chosen language, 2.
    QCOMPARE(texts, QStringList{catalogueText("home", "NotSavedLanguage", 2)});
    // The value read back is 2, even though the warning says it was not saved.
    QCOMPARE(MacroIni::instance()->value("Language", "Language"), QStringLiteral("2"));
    // Language 0 is restored, both by signal and in memory, for the tests that follow.
    emit PostMsg::instance()->SigAllLanguage(0);
    languageIndex = 0;
}

void TestDialogChange::tipsFollowTheLanguage()
{
    LOAD_DEVICES(receiverWithMouse("a", 1));
    rebuild();
    // The expected tooltip is the offline info tip and the pairing tip, joined by a newline, in
    // the given language.
    const auto tip = [](int language) {
        return catalogueText("infoTips", "DialogOffline", language) + "\n"
               + catalogueText("home", "PairTips_z", language);
    };
    auto *icon = page->findChild<QLabel *>("UsbWifi0");
    auto *marker = page->findChild<QLabel *>("label0");
    QVERIFY(icon && marker);
    QCOMPARE(icon->toolTip(), tip(0));
    // The loop runs languages 1, 2 and then 0 again, so the last step also checks switching back.
    for (int language : {1, 2, 0}) {
        emit PostMsg::instance()->SigAllLanguage(language);
        QCOMPARE(icon->toolTip(), tip(language));
        QCOMPARE(marker->toolTip(), tip(language));
    }
    // The tips differ between languages, so the loop would catch labels that were never re-texted.
    QVERIFY(tip(1) != tip(0));
}

void TestDialogChange::choosingADeviceOpensIt()
{
    LOAD_DEVICES(receiverWithMouse("a", 8));
    rebuild();
    recorded.clear();
    ModalHandler modals;
    QTest::mouseClick(button(0), Qt::LeftButton);
    const QString path = hidusb::sim::pathOf("a");
    const QString version = listedDevices.first().receiverVersion;
    // One press sends these six signals in this order, and the second argument of SigLabelTextB is
    // empty.
    QCOMPARE(recorded,
             (QStringList{"SigIsUsb(0,1)", "SigSetver(6)", "SigMouseIndex(0)", "SigSelectMouseInfo(" + path + ")",
                          "SigLabelTextB(" + version + ",)", "SigChangeMainDialog(1)"}));
    // A recognised, online device opens without any dialog.
    QVERIFY(modals.seen.isEmpty());
    // The first worker pass attaches the chosen device, never the placeholder.
    QCOMPARE(QString::fromLocal8Bit(currentDevicePath.c_str()), path);
    QCOMPARE(devicePageActive.load(), 1);
    QVERIFY(runRequested);
}

void TestDialogChange::choice_data()
{
    // Each row gives the device set, the button to press, the stored mouse version, which firmware
    // images exist, whether the re-pair question is accepted, the dialogs expected in order,
    // whether the device page opens and whether the pairing target becomes the pressed device.
    QTest::addColumn<QJsonArray>("devices");
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("mouseVersion"); // registry "MouseVer" of the model
    QTest::addColumn<QStringList>("images");   // "mouse" / "receiver": newer images present
    QTest::addColumn<bool>("acceptRePair");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("pairingTargetIsPressed");

    // Two receivers of model 29 (1K first, then 8K): the same id, no duplicate.
    const QJsonArray twinsFirstAsleep = concat({receiverWithMouse("a", 1, 29, false), receiverWithMouse("b", 8, 29)});
    const QJsonArray twinsBothOnline = concat({receiverWithMouse("a", 1, 29), receiverWithMouse("b", 8, 29)});
    const QJsonArray unknownReceiver = receiverWithMouse("a", 8, 29, true, {{"cid", 1}});
    const QJsonArray unknownCable{QJsonObject{{"id", "c"}, {"type", "mouse"}, {"cable", true}, {"cid", 1}}};

    // An asleep twin with no stored version goes straight to pairing; the awake twin, or either
    // twin when both are online, opens directly.
    QTest::newRow("twin asleep, no version: pairing")
        << twinsFirstAsleep << 0 << "" << QStringList() << false << QStringList{"Match"} << false << true;
    QTest::newRow("twin awake opens directly")
        << twinsFirstAsleep << 1 << "" << QStringList() << false << QStringList() << true << false;
    QTest::newRow("both twins online open directly")
        << twinsBothOnline << 0 << "" << QStringList() << false << QStringList() << true << false;
    // With a stored version, the asleep twin is first asked to re-pair, and the images decide the
    // rest: with none, declining ends it; with both, accepting leads to pairing; with the mouse
    // image only, a firmware notice appears; with the receiver image only, the device opens.
    QTest::newRow("twin, no images, question declined")
        << twinsFirstAsleep << 0 << "v1.05" << QStringList() << false << QStringList{"RePair"} << false << false;
    QTest::newRow("twin, both images, question accepted")
        << twinsFirstAsleep << 0 << "v1.05" << QStringList{"mouse", "receiver"} << true
        << QStringList{"RePair", "Match"} << false << true;
    QTest::newRow("twin, mouse image only: firmware notice") << twinsFirstAsleep << 0 << "v1.05" << QStringList{"mouse"}
                                                             << false << QStringList{"UpDateWarning"} << false << false;
    QTest::newRow("twin, receiver image only: opened")
        << twinsFirstAsleep << 0 << "v1.05" << QStringList{"receiver"} << false << QStringList() << true << false;
    QTest::newRow("unrecognised receiver, no version: pairing")
        << unknownReceiver << 0 << "" << QStringList() << false << QStringList{"Match"} << false << true;
    // An unrecognised device on a cable gets no dialog and does not open.
    QTest::newRow("unrecognised wired device: nothing")
        << unknownCable << 0 << "" << QStringList() << false << QStringList() << false << false;
}

void TestDialogChange::choice()
{
    QFETCH(QJsonArray, devices);
    QFETCH(int, press);
    QFETCH(QString, mouseVersion);
    QFETCH(QStringList, images);
    QFETCH(bool, acceptRePair);
    QFETCH(QStringList, dialogs);
    QFETCH(bool, opened);
    QFETCH(bool, pairingTargetIsPressed);

    LOAD_DEVICES(devices);
    rebuild();
    // Guards the at() call below.
    QVERIFY(listedDevices.size() > press);
    const DeviceAllInfo pressed = listedDevices.at(press);
    if (!mouseVersion.isEmpty())
        registry::setValue(QString::fromLatin1(registry::kDriveTestKey), kMouseVerKey, mouseVersion);
    if (images.contains("mouse"))
        writeImage(imageDir.path(), "m.bin", firmwareTargetMouse, "VMX29_MOUSE", 0x0106);
    if (images.contains("receiver"))
        writeImage(imageDir.path(), "r.bin", firmwareTargetReceiver, "VMX29_RX1K", 0x7F00);

    ModalHandler modals;
    // The question is accepted by clicking the dialog's OK button when the dialog appears.
    if (acceptRePair)
        modals.queue([](QDialog *d) { QTest::mouseClick(d->findChild<QToolButton *>("OK"), Qt::LeftButton); });
    recorded.clear();
    QTest::mouseClick(button(press), Qt::LeftButton);

    QCOMPARE(modals.seen, dialogs);
    // Every press sends these three signals first, whatever follows.
    QCOMPARE(recorded.mid(0, 3), (QStringList{"SigIsUsb(0,1)", "SigSetver(6)", "SigMouseIndex(0)"}));
    QCOMPARE(recorded.contains("SigChangeMainDialog(1)"), opened);
    if (opened)
        QVERIFY(recorded.contains("SigSelectMouseInfo(" + pressed.path + ")"));
    else
        QCOMPARE(recorded.size(), 3);
    if (pairingTargetIsPressed) {
        QVERIFY(pairingTargetSet);
        QCOMPARE(pairingTarget.path, pressed.path);
    } else {
        QVERIFY(!pairingTargetSet);
    }
}

void TestDialogChange::staleButtonOpensNothing()
{
    LOAD_DEVICES(receiverWithMouse("a", 8));
    rebuild();
    // A button left from an earlier rebuild that named a fifth device.
    QToolButton stale;
    // The button is named btn5 while only one device is listed, and it must still produce only the
    // three opening signals and no dialog.
    stale.setObjectName("btn5");
    // Connected to slotButtonClicked by name, through the string-based connect.
    connect(&stale, SIGNAL(clicked()), page.get(), SLOT(slotButtonClicked()));
    recorded.clear();
    ModalHandler modals;
    stale.click();
    QCOMPARE(recorded, (QStringList{"SigIsUsb(0,1)", "SigSetver(6)", "SigMouseIndex(0)"}));
    QVERIFY(modals.seen.isEmpty());
}

void TestDialogChange::aRebuildDuringAChoiceKeepsThePressedButton()
{
    // An unrecognised receiver: pressing it opens the pairing dialog, and the
    // devices change while that dialog is open.
    LOAD_DEVICES(receiverWithMouse("a", 8, 29, true, {{"cid", 1}}));
    rebuild();
    // A QPointer turns null once the button is deleted, which shows whether and when the rebuild
    // destroyed it.
    QPointer<QToolButton> pressed = button(0);
    QVERIFY(pressed);
    bool aliveDuringDialog = false;
    ModalHandler modals;
    modals.queue([&](QDialog *d) {
        LOAD_DEVICES(concat({receiverWithMouse("a", 8, 29, true, {{"cid", 1}}), receiverWithMouse("b", 1, 30)}));
        onListDeviceChanged();
        // Deferred deletions are flushed inside the dialog, yet the pressed button must survive
        // them while its click is still being handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveDuringDialog = !pressed.isNull();
        d->reject();
    });
    QTest::mouseClick(pressed, Qt::LeftButton);
    QCOMPARE(modals.seen, QStringList{"Match"});
    // The pressed button was still alive while its handler ran.
    QVERIFY(aliveDuringDialog);
    // The rebuild done inside the dialog took effect: there are two buttons.
    QCOMPARE(deviceButtons.size(), 2);
    // Once the handler has returned the old views go.
    QTRY_VERIFY(pressed.isNull());
    // Only the two new entry buttons remain.
    QCOMPARE(page->findChildren<mytoolButtonEnter *>().size(), 2);
}

VELMORAX_TEST_MAIN(TestDialogChange)
#include "tst_dialogchange.moc"
