// The settings page against the simulated receiver and mouse: language,
// version labels, start with the session, the desktop's mouse settings, the
// maker's link, pairing and restore defaults.

#include "support/filesizelimit.h"
#include "support/grab.h"
#include "support/modalhandler.h"
#include "support/pagefixture.h"
#include "support/testmain.h"
#include "support/textfit.h"
#include "support/writerwait.h"

#include "app/appglobals.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "device/devicecache.h"
#include "device/firmwarecheck.h"
#include "device/reportdecoder.h"
#include "device/setters.h"
#include "device/worker.h"
#include "pages/device/previer.h"
#include "pages/settings/formsetting.h"
#include "platform/autostart.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/stat.h>

using namespace pagetest;

namespace {

// Records what the page would hand to the desktop; `installed` names the
// settings tools that exist.
class RecordingLauncher : public ShellLauncher
{
public:
    // Records the address and reports success, so a test reads afterwards which links the page
    // handed on and in what order.
    bool openUrl(const QUrl &url) override
    {
        urls << url;
        return true;
    }
    // Joins the program and its arguments with single spaces into one entry, so a whole launch
    // compares as one string, e.g. "/usr/bin/gnome-control-center mouse".
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        started << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    }
    // Answers a path under /usr/bin only for names listed in `installed` and an empty string
    // otherwise; with an empty list every lookup fails, which the "no tool" row of mouseSettings
    // relies on.
    QString findProgram(const QString &name) const override
    {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }

    QStringList installed;
    QList<QUrl> urls;
    QStringList started;
};

// A screen source whose logical DPI is fixed by the test and whose width is fixed at 1920; cursor
// position and pixel colour come back default-constructed.
class FixedDpiScreen : public ScreenSource
{
public:
    explicit FixedDpiScreen(qreal dpi) : m_dpi(dpi) {}
    int desktopWidth() const override { return 1920; }
    qreal logicalDpi() const override { return m_dpi; }
    QPoint cursorPos() const override { return {}; }
    QColor colorAt(const QPoint &) const override { return {}; }

private:
    qreal m_dpi;
};

// Looks a widget up by object name and stops the whole run with qFatal when it is missing, so a
// renamed widget is reported by name rather than dereferenced as null.
template <typename T>
T *child(const QWidget &page, const char *name)
{
    T *found = page.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The text of a named label, through child, so a missing label also stops the run.
QString textOf(const QWidget &page, const char *name)
{
    return child<QLabel>(page, name)->text();
}

// Whatever a test left where the autostart entry goes: the entry, or a
// plain file standing in for its folder.
void clearAutoStart()
{
    // The entry's folder may exist as a plain file, left by autoStartEntryNotWritable; removing
    // that file first lets later tests create the folder again.
    const QString entry = autostart::entryPath(QCoreApplication::applicationName());
    const QFileInfo folder(QFileInfo(entry).absolutePath());
    if (folder.exists() && !folder.isDir())
        QFile::remove(folder.filePath());
    QFile::remove(entry);
}

// The stored autostart choice as text; tests compare it against "0" and "1".
QString autoStartSetting()
{
    return MacroIni::instance()->value(QStringLiteral("AutoStart"), QStringLiteral("Enable"));
}

// The default scenario's mouse, opened and answering.
void openAnsweringMouse()
{
    // Opens the simulated mouse with onDeviceReport as its report handler, then waits until the
    // finder reports the current device path online.
    openSimulatedMouse(onDeviceReport);
    QTRY_VERIFY(UsbFinderC_GetDeviceOnLine(currentDevicePath));
}

// Waits for the writer to go idle, then lists the journal's function names from index `from` on;
// with the default 0 an index into this list is also an index into hidusb::sim::journal().
QStringList journalFunctions(int from = 0)
{
    writerwait::idle(10000);
    QStringList names;
    const auto entries = hidusb::sim::journal();
    for (int i = from; i < entries.size(); ++i)
        names << entries[i].function;
    return names;
}

} // namespace

class FormSettingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void languageBoxShowsCurrentLanguage();
    void choosingLanguage();
    void followingTheListPage();
    void textsPerLanguage_data();
    void textsPerLanguage();
    void upgradeButtonFont();

    void versionLabels();
    void receiverVersionLook_data();
    void receiverVersionLook();
    void upgradeMarkersLook();

    void autoStartFollowsEntryOnDisk_data();
    void autoStartFollowsEntryOnDisk();
    void autoStartOnAndOff();
    void autoStartEntryNotWritable();
    void notSavedIsSaidOnce_data();
    void notSavedIsSaidOnce();

    void mouseSettings_data();
    void mouseSettings();
    void makerLink();
    void makerLinesShownWhole_data();
    void makerLinesShownWhole();

    void pairingHandsDeviceBack();
    void heldDialogsFollowTheHubUnshown();

    void restoreSilentMouse();
    void restoreCancelled();
    void restoreClearsMouse();
    void restoreUnansweredClear();

private:
    // Registered once with shell::setLauncher by pointer in initTestCase; init resets it by
    // assignment, which clears its recorded state while the registered pointer stays valid.
    RecordingLauncher launcher;
};

// The catalogue and launcher are set up once for all tests; the journal is switched on so tests
// can check which device calls were made and in what order.
void FormSettingTest::initTestCase()
{
    // The stand-in fonts the program installs at start-up.
    fonts::installSubstitutions();
    loadTextCatalogue();
    shell::setLauncher(&launcher);
    hidusb::sim::setJournalEnabled(true);
}

// Each test starts in the first language with no autostart entry and the stored choice at "0", so
// the checkbox starts unchecked.
void FormSettingTest::init()
{
    languageIndex = 0;
    launcher = RecordingLauncher();
    clearAutoStart();
    MacroIni::instance()->setValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"), QStringLiteral("0"));
}

// The screen source is reset because tests hand it a stack object that is gone once the test
// returns.
void FormSettingTest::cleanup()
{
    clearAutoStart();
    screen::setSource(nullptr);
    languageIndex = 0;
}

// languageIndex is set before the page is built, so the box picks its current item up at
// construction: index 2 of three items.
void FormSettingTest::languageBoxShowsCurrentLanguage()
{
    languageIndex = 2;
    FormSetting page;
    auto *box = child<QComboBox>(page, "comboBox");
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("简体中文"));
}

// Checks that choosing a language stores it before announcing it, and announces to all pages
// before the pages of the same kind.
void FormSettingTest::choosingLanguage()
{
    FormSetting page;
    auto *box = child<QComboBox>(page, "comboBox");
    QStringList order;
    QString storedAtSignal;
    PostMsg *hub = PostMsg::instance();
    // Reads the stored Language value at the moment SigAllLanguage arrives, so the comparison
    // below proves the value was written first.
    QMetaObject::Connection all = connect(hub, &PostMsg::SigAllLanguage, this, [&](int index) {
        order << QStringLiteral("all%1").arg(index);
        storedAtSignal = MacroIni::instance()->value(QStringLiteral("Language"), QStringLiteral("Language"));
    });
    QMetaObject::Connection same = connect(hub, &PostMsg::SigLanguageSameA, this,
                                           [&](int index) { order << QStringLiteral("same%1").arg(index); });

    // Activating item 2 must give "all2" then "same2", a stored value of "2", and languageIndex 2.
    emit box->activated(2);
    QCOMPARE(order, QStringList({"all2", "same2"}));
    QCOMPARE(storedAtSignal, QStringLiteral("2"));
    QCOMPARE(languageIndex, 2);
    QCOMPARE(textOf(page, "label_2"), catalogueText(QStringLiteral("Settings"), QStringLiteral("Language"), 2));
    // Guards against a catalogue whose Russian and English texts are equal, which would let the
    // previous comparison pass unchanged.
    QVERIFY(textOf(page, "label_2") != catalogueText(QStringLiteral("Settings"), QStringLiteral("Language"), 0));

    // The item already current is announced again: the box reports every activation.
    order.clear();
    emit box->activated(2);
    QCOMPARE(order, QStringList({"all2", "same2"}));

    // Both lambdas capture locals by reference and live as long as `this`, so they are
    // disconnected before the function returns; activating item 0 afterwards puts the stored
    // language back to the first.
    disconnect(all);
    disconnect(same);
    emit box->activated(0);
}

// SigLanguageSameB only moves the box: neither language signal is sent back. An index outside the
// three items, here 5, leaves the box with no current item (-1).
void FormSettingTest::followingTheListPage()
{
    FormSetting page;
    auto *box = child<QComboBox>(page, "comboBox");
    QSignalSpy all(PostMsg::instance(), &PostMsg::SigAllLanguage);
    QSignalSpy same(PostMsg::instance(), &PostMsg::SigLanguageSameA);
    emit PostMsg::instance()->SigLanguageSameB(1);
    QCOMPARE(box->currentIndex(), 1);
    emit PostMsg::instance()->SigLanguageSameB(5);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(all.count(), 0);
    QCOMPARE(same.count(), 0);
}

// Per language: where the receiver and mouse version labels and the upgrade button end up, and
// which columns of the first companyInfo row give the maker's name and site.
void FormSettingTest::textsPerLanguage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("receiverValue");
    QTest::addColumn<QPoint>("upgradeButton");
    QTest::addColumn<int>("companyName");
    QTest::addColumn<int>("companySite");

    QTest::newRow("English") << 0 << QPoint(220, 155) << QPoint(280, 170) << 0 << 3;
    QTest::newRow("Chinese") << 1 << QPoint(250, 155) << QPoint(280, 170) << 1 << 2;
    // A Russian reader gets the international name and site, not the Chinese ones.
    QTest::newRow("Russian") << 2 << QPoint(270, 155) << QPoint(280, 170) << 0 << 3;
    // An index with no entry of its own keeps the English name and site but gets its own
    // positions, with the upgrade button moved to (285, 155).
    QTest::newRow("index without a place of its own") << 9 << QPoint(235, 155) << QPoint(285, 155) << 0 << 3;
}

void FormSettingTest::textsPerLanguage()
{
    QFETCH(int, index);
    QFETCH(QPoint, receiverValue);
    QFETCH(QPoint, upgradeButton);
    QFETCH(int, companyName);
    QFETCH(int, companySite);

    FormSetting page;
    page.SlotAllLanguage(index);
    QCOMPARE(child<QLabel>(page, "label_5")->pos(), receiverValue);
    // The mouse version label shares the receiver label's x and always sits at y 185.
    QCOMPARE(child<QLabel>(page, "label_7")->pos(), QPoint(receiverValue.x(), 185));
    QCOMPARE(child<QToolButton>(page, "Receive_2")->pos(), upgradeButton);

    // Columns up to 3 are read below, so the first row needs at least four entries.
    QVERIFY(companyInfo.size() >= 1 && companyInfo.first().size() >= 4);
    QCOMPARE(child<QPushButton>(page, "pushButton_4")->text(), companyInfo.first().at(companyName));
    QCOMPARE(child<QPushButton>(page, "pushButton_3")->text(), companyInfo.first().at(companySite));

    const int language = catalogueLanguage(index);
    QCOMPARE(textOf(page, "label"),
             catalogueText(QStringLiteral("home"), QStringLiteral("Version"), language) + QStringLiteral("1.0.2.0"));
    for (const char *name : {"label_10"})
        QVERIFY2(!textOf(page, name).isEmpty(), name);
    QVERIFY(!child<QPushButton>(page, "pushButton")->text().isEmpty());
    QCOMPARE(child<QToolButton>(page, "Reset")->text(),
             catalogueText(QStringLiteral("Settings"), QStringLiteral("Restore"), language));
}

// At 144 DPI the button starts at 10 points; only after SlotAllLanguage runs is its size divided
// by 1.5, giving about 6.67, checked to within 0.01.
void FormSettingTest::upgradeButtonFont()
{
    FixedDpiScreen screen144(144);
    screen::setSource(&screen144);
    FormSetting page;
    auto *button = child<QToolButton>(page, "Receive_2");
    QCOMPARE(button->font().pointSizeF(), 10.0);
    page.SlotAllLanguage(0);
    QVERIFY(qAbs(button->font().pointSizeF() - 10.0 / 1.5) < 0.01);
}

// SigLabelText index 0 is the receiver and index 1 the mouse; index 2 changes nothing. Both known
// versions are stored on currentDevice and passed on as SigAddVer with swapped indices, receiver
// as 1 and mouse as 0, which the summary page uses for its mouse label.
void FormSettingTest::versionLabels()
{
    FormSetting page;
    PreVier summary;
    DeviceAllInfo open;
    open.path = QStringLiteral("sim/test");
    currentDevice = open;
    QSignalSpy versions(PostMsg::instance(), &PostMsg::SigAddVer);

    emit PostMsg::instance()->SigLabelText(0, QStringLiteral("v1.05"));
    emit PostMsg::instance()->SigLabelText(1, QStringLiteral("v2.01"));
    emit PostMsg::instance()->SigLabelText(2, QStringLiteral("v9.99"));
    QCOMPARE(textOf(page, "label_5"), QStringLiteral("v1.05"));
    QCOMPARE(textOf(page, "label_7"), QStringLiteral("v2.01"));
    QCOMPARE(currentDevice.get().receiverVersion, QStringLiteral("v1.05"));
    QCOMPARE(currentDevice.get().mouseVersion, QStringLiteral("v2.01"));
    QCOMPARE(versions.count(), 2);
    QCOMPARE(versions.at(0), QList<QVariant>({1, QStringLiteral("v1.05")}));
    QCOMPARE(versions.at(1), QList<QVariant>({0, QStringLiteral("v2.01")}));
    QCOMPARE(textOf(summary, "MouseValue"), QStringLiteral("v2.01"));
}

// Only the exact text "true" marks a newer receiver image; an empty string and "TRUE" both count
// as up to date.
void FormSettingTest::receiverVersionLook_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("update");
    QTest::addColumn<bool>("waiting");

    QTest::newRow("newer receiver image") << "v1.05"
                                          << "true" << true;
    QTest::newRow("up to date") << "v1.06"
                                << "" << false;
    QTest::newRow("any other text") << "v1.07"
                                    << "TRUE" << false;
}

void FormSettingTest::receiverVersionLook()
{
    QFETCH(QString, version);
    QFETCH(QString, update);
    QFETCH(bool, waiting);

    PreVier summary;
    FormSetting page;
    QSignalSpy updates(PostMsg::instance(), &PostMsg::SigAddUpdate);
    // One report updates both pages' receiver labels, the summary's waiting marker and the page's
    // upgrade button picture, and sends one SigAddUpdate(1, waiting).
    emit PostMsg::instance()->SigLabelTextB(version, update);
    QCOMPARE(textOf(summary, "DongleValue"), version);
    QCOMPARE(textOf(page, "label_5"), version);
    QCOMPARE(!summary.findChild<QLabel *>(QStringLiteral("DongleUp"))->isHidden(), waiting);
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.at(0), QList<QVariant>({1, waiting}));
    const QString sheet = look::sheetOf(child<QToolButton>(page, "Receive_2"));
    QCOMPARE(sheet.contains(QStringLiteral("WaitUpdate.png")), waiting);
    QCOMPARE(sheet.contains(QStringLiteral("Confirm.png")), !waiting);

    // Choosing a device empties both versions.
    emit PostMsg::instance()->SigSetver(6);
    QCOMPARE(textOf(summary, "DongleValue"), QString());
    QCOMPARE(textOf(page, "label_5"), QString());
}

// The markers beside the two versions are the only sign that a part's
// flash could not start: hidden until then, and then a warning picture in
// the warning colour, never an empty box.
void FormSettingTest::upgradeMarkersLook()
{
    // The page is shown and exposed first so that grab below draws a real window.
    FormSetting page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (const char *name : {"toolButton_2", "toolButton_3"}) {
        auto *marker = child<QToolButton>(page, name);
        QVERIFY2(marker->isHidden(), name);
        const QString sheet = look::sheetOf(marker);
        QVERIFY2(sheet.contains(QStringLiteral("color: ") + look::rgb(look::Ink::Warning)), qPrintable(sheet));
        // Takes the picture path from the first url(...) in the style sheet; the picture must load
        // and match the marker's size exactly.
        const QRegularExpressionMatch url = QRegularExpression(QStringLiteral("url\\(([^)]+)\\)")).match(sheet);
        QVERIFY2(url.hasMatch(), qPrintable(sheet));
        const QPixmap picture(url.captured(1));
        QVERIFY2(!picture.isNull(), qPrintable(url.captured(1)));
        QCOMPARE(picture.size(), marker->size());

        marker->show();
        const QImage shown = marker->grab().toImage();
        int warm = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // A pixel counts as warm when red is above 200, green above 80 and blue below 90.
                warm += c.red() > 200 && c.blue() < 90 && c.green() > 80;
            }
        // At least a fifth of the marker must be warm: a 20 by 20 marker needs 80 such pixels.
        QVERIFY2(warm >= shown.width() * shown.height() / 5, name);
    }
    // Saves the page with both markers shown under this title.
    grab::saveGrab(&page, QStringLiteral("settings page with both markers"));
}

void FormSettingTest::autoStartFollowsEntryOnDisk_data()
{
    QTest::addColumn<QString>("macroIni");
    // Column `entry`: 0 no entry, 1 this program, 2 another program, 3 this program but hidden.
    QTest::addColumn<int>("entry"); // 0 none, 1 this program, 2 another program, 3 this program but hidden
    QTest::addColumn<bool>("checked");

    QTest::newRow("setting on, no entry") << "1" << 0 << false;
    QTest::newRow("setting on, entry for another program") << "1" << 2 << false;
    // The entry on disk wins over the stored setting: "0" with a valid entry still shows the box
    // checked.
    QTest::newRow("setting off, entry for this program") << "0" << 1 << true;
    // An entry for this program that carries Hidden=true counts as no entry.
    QTest::newRow("entry for this program switched off") << "1" << 3 << false;
    QTest::newRow("setting on, entry for this program") << "1" << 1 << true;
}

void FormSettingTest::autoStartFollowsEntryOnDisk()
{
    QFETCH(QString, macroIni);
    QFETCH(int, entry);
    QFETCH(bool, checked);

    const QString name = QCoreApplication::applicationName();
    MacroIni::instance()->setValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"), macroIni);
    // Rows 1 and 3 write an entry for this program's own path; row 2 writes one for a different
    // executable.
    if (entry == 1 || entry == 3) {
        QVERIFY(autostart::enable(name, QCoreApplication::applicationFilePath()));
    } else if (entry == 2) {
        QVERIFY(autostart::enable(name, QStringLiteral("/opt/other/program")));
    }
    // Appends Hidden=true to the entry just written, which turns it off.
    if (entry == 3) {
        QFile file(autostart::entryPath(name));
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
    }
    FormSetting page;
    QCOMPARE(child<QCheckBox>(page, "checkBox")->isChecked(), checked);
    // Showing the state writes nothing.
    QCOMPARE(autoStartSetting(), macroIni);
}

// Clicking writes or removes the entry and stores "1" or "0" to match.
void FormSettingTest::autoStartOnAndOff()
{
    FormSetting page;
    auto *box = child<QCheckBox>(page, "checkBox");
    const QString path = autostart::entryPath(QCoreApplication::applicationName());
    QVERIFY(!box->isChecked());

    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(QFile::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The entry's Exec line must hold the program's path in double quotes, ending the line.
    QVERIFY2(
        text.contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\"\n")),
        qPrintable(text));
    QCOMPARE(autoStartSetting(), QStringLiteral("1"));

    box->click();
    QVERIFY(!box->isChecked());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(autoStartSetting(), QStringLiteral("0"));
}

// The folder and everything under it are removed, its parent is created, and an empty file is
// created under the folder's name, so the entry's folder cannot be made.
void FormSettingTest::autoStartEntryNotWritable()
{
    // A plain file where the autostart folder belongs: no entry can be written.
    const QString path = autostart::entryPath(QCoreApplication::applicationName());
    const QString folder = QFileInfo(path).absolutePath();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    FormSetting page;
    auto *box = child<QCheckBox>(page, "checkBox");
    ModalHandler modals;
    box->click();
    // The failure shows one warning dialog, leaves the box unchecked and the stored choice at "0";
    // cleanup removes the blocking file.
    QTRY_COMPARE(modals.seen, QStringList({"UpDateWarning"}));
    QVERIFY(!box->isChecked());
    QCOMPARE(autoStartSetting(), QStringLiteral("0"));
}

void FormSettingTest::notSavedIsSaidOnce_data()
{
    QTest::addColumn<QString>("action");
    // What keeps the choice from being stored: nothing, a full folder, or
    // Macro.ini and the autostart entry being links to a FIFO, which are
    // not written through.
    QTest::addColumn<QString>("blocked");
    // The text says what follows: the next start's language, or that the
    // program will not start at log-in.
    QTest::addColumn<QString>("said");

    QTest::newRow("language, folder full") << "language"
                                           << "full"
                                           << "NotSavedLanguage";
    QTest::newRow("language, link to a FIFO") << "language"
                                              << "link"
                                              << "NotSavedLanguage";
    QTest::newRow("language saved") << "language"
                                    << ""
                                    << "";
    // Neither the entry nor Macro.ini can be written: still one notice.
    QTest::newRow("autostart, folder full") << "autostart"
                                            << "full"
                                            << "NotSavedAutoStartOff";
    QTest::newRow("autostart, link to a FIFO") << "autostart"
                                               << "link"
                                               << "NotSavedAutoStartOff";
    QTest::newRow("autostart saved") << "autostart"
                                     << ""
                                     << "";
}

// What the user chose and the program could not store is said, once, in
// the notice every page uses for it; a stored choice says nothing.
void FormSettingTest::notSavedIsSaidOnce()
{
    QFETCH(QString, action);
    QFETCH(QString, blocked);
    QFETCH(QString, said);
    // True for both the "full" and "link" rows, i.e. whenever something blocks the write.
    const bool full = !blocked.isEmpty();

    // Each file a link to a FIFO of the test's own, which stays a FIFO.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    const QStringList files = {MacroIni::instance()->filePath(),
                               autostart::entryPath(QCoreApplication::applicationName())};
    // Removes only paths that are still links when the test ends, on every way out including a
    // failed check, so later tests find no link to the FIFO.
    const auto restore = qScopeGuard([files] {
        for (const QString &file : files)
            if (QFileInfo(file).isSymLink())
                QFile::remove(file);
    });
    if (blocked == QLatin1String("link")) {
        // The FIFO is made with mode 0600 and must succeed; each stored file is then replaced by a
        // link to it, creating its folder first.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &file : files) {
            QFile::remove(file);
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(QFile::link(fifo, file));
        }
    }

    FormSetting page;
    ModalHandler modals;
    QStringList texts;
    // Queues keepText's handler for the first dialog, which collects its texts into `texts`.
    modals.queue(keepText(&texts));
    {
        // The size limit of 1 exists only for the block, so just the action runs under it; for the
        // other rows the pointer is null and nothing is limited.
        std::unique_ptr<FileSizeLimit> limit(blocked == QLatin1String("full") ? new FileSizeLimit(1) : nullptr);
        QVERIFY(!limit || limit->active());
        if (action == QLatin1String("language"))
            emit child<QComboBox>(page, "comboBox")->activated(1);
        else
            child<QCheckBox>(page, "checkBox")->click();
    }
    // Lets queued work finish, so the saved rows can check that no dialog came at all.
    QTest::qWait(50);
    if (full) {
        QTRY_COMPARE(modals.seen, QStringList({"UpDateWarning"}));
        // In the language the page speaks now.
        QCOMPARE(texts, QStringList({catalogueText(QStringLiteral("home"), said, languageIndex)}));
        // A failed write must not leave this program's autostart entry enabled.
        QVERIFY(!autostart::isEnabled(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath()));
    } else {
        QCOMPARE(modals.seen, QStringList());
    }
    if (blocked == QLatin1String("link")) {
        // The FIFO must still exist and not be a regular file, and both stored paths must still be
        // links.
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        for (const QString &file : files)
            QVERIFY2(QFileInfo(file).isSymLink(), qPrintable(file));
    }
    languageIndex = 0;
}

// The first listed tool found wins and is started with the argument "mouse"; the later tool is
// started with no arguments; with neither, nothing starts.
void FormSettingTest::mouseSettings_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("started");

    QTest::newRow("first known tool") << QStringList{"gnome-control-center", "xfce4-mouse-settings"}
                                      << "/usr/bin/gnome-control-center mouse";
    QTest::newRow("a later tool") << QStringList{"xfce4-mouse-settings"} << "/usr/bin/xfce4-mouse-settings";
    QTest::newRow("no tool") << QStringList{} << "";
}

void FormSettingTest::mouseSettings()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, started);

    launcher.installed = installed;
    FormSetting page;
    ModalHandler modals;
    child<QPushButton>(page, "pushButton")->click();
    // With no tool found the page warns with a dialog; otherwise exactly one program starts, and
    // no dialog follows once events are processed.
    if (started.isEmpty()) {
        QTRY_COMPARE(modals.seen, QStringList({"UpDateWarning"}));
        QVERIFY(launcher.started.isEmpty());
    } else {
        QCOMPARE(launcher.started, QStringList({started}));
        QCoreApplication::processEvents();
        QVERIFY(modals.seen.isEmpty());
    }
}

// The site is column 3 of the first companyInfo row and is handed on as a URL when clicked.
void FormSettingTest::makerLink()
{
    FormSetting page;
    auto *link = child<QPushButton>(page, "pushButton_3");
    link->click();
    QCOMPARE(launcher.urls, QList<QUrl>({QUrl(companyInfo.first().at(3))}));

    // A link text that names a local program or file is not handed on.
    launcher.urls.clear();
    link->setText(QStringLiteral("file:///usr/bin/xterm"));
    link->click();
    QVERIFY(launcher.urls.isEmpty());
}

void FormSettingTest::makerLinesShownWhole_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("English") << 0;
    QTest::newRow("Chinese") << 1;
    QTest::newRow("Russian") << 2;
}

// The maker's address and name stand right-aligned in the page's corner: a
// text wider than its button loses its start. Whichever stand-in font a
// machine draws the page's font with, they are shown whole.
void FormSettingTest::makerLinesShownWhole()
{
    QFETCH(int, index);
    FormSetting page;
    page.SlotAllLanguage(index);
    auto *link = child<QPushButton>(page, "pushButton_3");
    // The link keeps its size of 251 by 23, the width each text is measured against.
    QCOMPARE(link->size(), QSize(251, 23));
    for (QPushButton *line : {link, child<QPushButton>(page, "pushButton_4")}) {
        QVERIFY(!line->text().isEmpty());
        const QFont designed = line->font();
        const QStringList standIns = fonts::substitutesFor(designed.family(), QFontDatabase().families());
        QVERIFY(!standIns.isEmpty());
        for (const QString &family : standIns) {
            QFont font = designed;
            font.setFamily(family);
            line->setFont(font);
            // misfit answers empty when the text fits the button and otherwise describes what is
            // cut; the failure message puts the family first.
            const QString wrong = textfit::misfit(line, line->text());
            QVERIFY2(wrong.isEmpty(), qPrintable(family + QStringLiteral(": ") + wrong));
        }
    }
}

void FormSettingTest::pairingHandsDeviceBack()
{
    openAnsweringMouse();
    // Marks the device page active for the pairing step.
    devicePageActive = 1;
    FormSetting page;
    ModalHandler modals;
    // Clears the journal so the last two entries come from the pairing.
    hidusb::sim::clearJournal();
    // The pairing dialog is closed at once.
    child<QPushButton>(page, "pushButton_2")->click();
    QCOMPARE(modals.seen, QStringList({"Match"}));
    const auto journal = hidusb::sim::journal();
    QVERIFY(journal.size() >= 2);
    // After the dialog closes, change watching starts again and the server is started on the
    // current device path, in that order.
    QCOMPARE(journal.at(journal.size() - 2).function, QStringLiteral("StartUsbChanged"));
    QCOMPARE(journal.last().function, QStringLiteral("UsbServerC_Start"));
    QCOMPARE(journal.last().path, QString::fromLocal8Bit(currentDevicePath));
    // Stops watching and closes the server so the next test starts with no device open.
    StopUsbChanged();
    UsbServer_Exit();
    devicePageActive = 0;
}

// The page's dialogs are built with it and never shown; the LED-information
// one follows the receiver's announcements from the report thread.
void FormSettingTest::heldDialogsFollowTheHubUnshown()
{
    // A wireless device of model 0 with link code 1 is made current before the page is built.
    DeviceAllInfo device;
    device.modelIndex = 0;
    device.wired = false;
    device.linkCode = 1;
    currentDevice = device;
    FormSetting page;
    page.show();
    // All four dialogs exist without a parent and stay hidden while the page is shown.
    for (QDialog *dialog : std::initializer_list<QDialog *>{&page.ledInfo(), &page.lightModeSet(), &page.screenInfoA(),
                                                            &page.screenInfoB()}) {
        QVERIFY(!dialog->parent());
        QVERIFY(!dialog->isVisible());
    }

    DongleRGB rgb;
    // Zeroes the whole structure so ledInfoChoice is the only field set.
    std::memset(&rgb, 0, sizeof rgb);
    rgb.ledInfoChoice = 2;
    // Emits from another thread as the report thread would; QTRY_VERIFY keeps processing events
    // while it waits, so the page's handler runs before the checks.
    QThread *thread = QThread::create([&] { emit PostMsg::instance()->SigRGBValue(&rgb); });
    thread->start();
    QTRY_VERIFY(thread->isFinished());
    delete thread;
    // Choice 2 checks ReUntil_2 and leaves ReUntil unchecked, and the dialog still does not show.
    QVERIFY(page.ledInfo().findChild<QCheckBox *>(QStringLiteral("ReUntil_2"))->isChecked());
    QVERIFY(!page.ledInfo().findChild<QCheckBox *>(QStringLiteral("ReUntil"))->isChecked());
    QVERIFY(!page.ledInfo().isVisible());
    // Resets the current device so later tests do not see this one.
    currentDevice = DeviceAllInfo();
}

// With the mouse asleep, restore sends SigMouseOffLineo(0) once, shows no dialog and never sends
// the clear command.
void FormSettingTest::restoreSilentMouse()
{
    openSimulatedMouse(onDeviceReport);
    hidusb::sim::sleep(QStringLiteral("mouse"));
    QTRY_VERIFY(!UsbFinderC_GetDeviceOnLine(currentDevicePath));
    FormSetting page;
    ModalHandler modals;
    QSignalSpy offline(PostMsg::instance(), &PostMsg::SigMouseOffLineo);
    hidusb::sim::clearJournal();
    child<QToolButton>(page, "Reset")->click();
    QCOMPARE(offline.count(), 1);
    QCOMPARE(offline.at(0).at(0).toInt(), 0);
    QVERIFY(modals.seen.isEmpty());
    QVERIFY(!journalFunctions().contains(QStringLiteral("UsbServer_SetClearSetting")));
    UsbServer_Exit();
}

void FormSettingTest::restoreCancelled()
{
    // The worker first: it starts with no device open.
    WorkerOwner worker;
    openAnsweringMouse();
    FormSetting page;
    ModalHandler modals;
    // The first dialog, the restore question, is answered with Cancel.
    modals.queue([](QDialog *d) { d->findChild<QToolButton *>(QStringLiteral("Cancel"))->click(); });
    hidusb::sim::clearJournal();
    child<QToolButton>(page, "Reset")->click();
    QCOMPARE(modals.seen, QStringList({"ContainReset"}));
    // After a cancel the online timer runs again, no modal operation is marked, and neither the
    // battery command nor the clear was sent.
    QVERIFY(onlineTimer->isActive());
    QVERIFY(!modalOperation);
    const QStringList calls = journalFunctions();
    for (const char *command : {"UsbServer_SetBatteryOptimizeEnable", "UsbServer_SetClearSetting"})
        QVERIFY2(!calls.contains(QLatin1String(command)), command);
    UsbServer_Exit();
}

namespace {

// A restore on the opened mouse, with the pages' part played by the test: a
// dump's refill ends with SigForm, after which each page marks itself
// refilled. The firmware folder points where no image lies, so the update
// offer that a version report may bring up stays out of the restore's way.
// Everything is put back however the test ends, so a failed check cannot
// leave a blocking connection or an open device to the next test.
class RestoreRun
{
public:
    // The firmware folder is set before the mouse opens, so any version report during the run
    // looks where no image lies.
    RestoreRun()
    {
        setFirmwareImageFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/no-firmware-images"));
        openAnsweringMouse();
        takeSimulatedMouseRecord();
        devicePageActive = 1;
        // The connection blocks: an emitter on another thread waits until the three flags are set
        // in PostMsg's thread before it goes on.
        refills = QObject::connect(
            PostMsg::instance(), &PostMsg::SigForm, PostMsg::instance(),
            [] {
                sensorPageRefreshed = true;
                lightPageRefreshed = true;
                buttonPageRefreshed = true;
            },
            Qt::BlockingQueuedConnection);
    }
    // Undoes the constructor in reverse: drops the connection, lets the mouse answer again, closes
    // the server, then clears the page flag and the firmware folder.
    ~RestoreRun()
    {
        QObject::disconnect(refills);
        hidusb::sim::setAnswerNothing(QStringLiteral("mouse"), false);
        UsbServer_Exit();
        devicePageActive = 0;
        setFirmwareImageFolder(QString());
    }
    // Copies are deleted so the teardown in the destructor runs exactly once.
    RestoreRun(const RestoreRun &) = delete;
    RestoreRun &operator=(const RestoreRun &) = delete;

private:
    QMetaObject::Connection refills;
};

} // namespace

// Restore defaults on a mouse that answers: the mouse is cleared, the pages
// are refilled from its new dump and the wait ends without a notice.
void FormSettingTest::restoreClearsMouse()
{
    // The worker first: it starts with no device open, and goes last.
    WorkerOwner worker;
    RestoreRun run;
    // A changed setting that the clear must undo.
    QVERIFY(setDebounceTime(17));
    QVERIFY(writerwait::held());
    QVERIFY(hidusb::sim::waitIdle());
    FlashDataMap before;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &before));
    QCOMPARE(int(recordBytes(before)[6]), 17);

    HubRecorder hub;
    FormSetting page;
    ModalHandler modals;
    // Set by the second dialog's handler, so they record the state while the wait notice is up.
    bool timerStoppedWhileWaiting = false;
    bool modalWhileWaiting = false;
    // The first handler confirms the restore question; the second only records state and lets the
    // wait notice run.
    modals.queue([](QDialog *d) { d->findChild<QToolButton *>(QStringLiteral("OK"))->click(); });
    modals.queue([&](QDialog *) {
        timerStoppedWhileWaiting = !onlineTimer->isActive();
        modalWhileWaiting = modalOperation;
    });
    hidusb::sim::clearJournal();
    child<QToolButton>(page, "Reset")->click();

    QCOMPARE(modals.seen, QStringList({"ContainReset", "UpDataParam"}));
    QVERIFY(timerStoppedWhileWaiting);
    QVERIFY(modalWhileWaiting);
    QVERIFY(onlineTimer->isActive());
    QVERIFY(!modalOperation);
    QVERIFY(settingsClearAnswered);
    // A restore that is answered sends no offline signal, and at least one SigForm arrives from
    // the refill.
    QCOMPARE(hub.count("SigMouseOffLineo(0)"), 0);
    QTRY_VERIFY(hub.count("SigForm") >= 1);

    const QStringList calls = journalFunctions();
    // The battery optimisation command, with "0" among its arguments, must come before the clear,
    // and a full flash read must follow the clear.
    const int optimise = calls.indexOf(QStringLiteral("UsbServer_SetBatteryOptimizeEnable"));
    const int clear = calls.indexOf(QStringLiteral("UsbServer_SetClearSetting"));
    QVERIFY(optimise >= 0);
    QVERIFY(clear > optimise);
    // Uses the journal directly, because journalFunctions from index 0 keeps the same indexes.
    QCOMPARE(hidusb::sim::journal().at(optimise).arguments.contains(QStringLiteral("0")), true);
    QVERIFY(calls.indexOf(QStringLiteral("UsbServer_ReadAllFlashData"), clear) > clear);

    FlashDataMap after;
    QVERIFY(hidusb::sim::flashRecord(QStringLiteral("mouse"), &after));
    // After the clear, byte 6 no longer holds 17, and the program's copy of the flash data
    // eventually matches the mouse's record.
    QVERIFY(recordBytes(after)[6] != 17);
    QTRY_VERIFY(sameRecord(currentFlashData, after));
}

// The mouse stops answering once the question is confirmed: its clear is
// never answered, and the refill from its cache must not count as success.
void FormSettingTest::restoreUnansweredClear()
{
    // The worker first: it starts with no device open, and goes last.
    WorkerOwner worker;
    RestoreRun run;
    // Stores the current flash data as a cache so a refill from the cache is possible and can be
    // told apart from success.
    QVERIFY(saveDeviceCache(selectedCacheName.get(), currentFlashData));

    HubRecorder hub;
    FormSetting page;
    ModalHandler modals;
    // Stops the mouse answering before confirming, so the clear goes unanswered.
    modals.queue([](QDialog *d) {
        hidusb::sim::setAnswerNothing(QStringLiteral("mouse"), true);
        d->findChild<QToolButton *>(QStringLiteral("OK"))->click();
    });
    // The wait notice runs its job to the end.
    modals.queue([](QDialog *) {});
    child<QToolButton>(page, "Reset")->click();

    QCOMPARE(modals.seen, QStringList({"ContainReset", "UpDataParam"}));
    // An unanswered clear sends SigMouseOffLineo(0) once and leaves settingsClearAnswered false.
    QCOMPARE(hub.count("SigMouseOffLineo(0)"), 1);
    QVERIFY(!settingsClearAnswered);
}

VELMORAX_TEST_MAIN(FormSettingTest)
#include "tst_formsetting.moc"
