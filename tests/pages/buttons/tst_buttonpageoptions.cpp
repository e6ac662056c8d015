// The function options on the real button page with the simulated mouse:
// a selector chosen, an option chosen, and the selected button's bytes in the
// mouse's flash (plain functions, DPI lock, multimedia keys, the fire key
// after its dialog, a key combination captured by its dialog); every option
// reaching its handler through its own slot, once; the page switches; the
// handlers the built-in defaults name, called by name; the only left click
// refused on every road; and the mouse's debounce value shown, never written
// back.

#include "app/postmsg.h"
#include "device/configfile.h"
#include "pages/buttons/buttoninterface.h"
#include "pages/buttons/buttonoptions.h"
#include "pages/buttons/debouncetime.h"
#include "platform/hidusb/simcontrol.h"
#include "platform/keys/keytable.h"
#include "support/buttonpagefixture.h"
#include "support/modalhandler.h"
#include "support/pagefixture.h"
#include "support/testmain.h"
#include "support/writerwait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace buttonpagetest;

namespace {

constexpr int kTripleOffset = 107;
constexpr int kKeyComboOffset = 156;

enum Dialog { NoDialog, FireKeyDialog, KeyCombinationDialog };

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray bytesOf(const FlashDataMap &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
}

// Clicks through the function list and the right panel. The fire key and the
// key combination are pressed with the mouse, as their buttons react to the
// press (a plain click() would not reach them as the user does).
void clickPath(const Fixture &f, const QStringList &path)
{
    for (const QString &name : path) {
        QToolButton *button = f.w(qPrintable(name));
        QVERIFY2(button, qPrintable(name));
        if (name == QLatin1String("DPI_6") || name == QLatin1String("DPI_8"))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();
    }
}

// Answers the dialog a row opens: the fire key with interval 50 and count
// 2, the key combination with Ctrl ticked and A pressed.
void answer(ModalHandler &handler, int dialog)
{
    if (dialog == FireKeyDialog)
        handler.queue([](QDialog *d) {
            d->findChild<QSpinBox *>("Time")->setValue(50);
            d->findChild<QSpinBox *>("Count")->setValue(2);
            d->findChild<QToolButton *>("NewHong")->click();
        });
    if (dialog == KeyCombinationDialog)
        handler.queue([](QDialog *d) {
            d->findChild<QCheckBox *>("Ctrl")->setChecked(true);
            QTest::keyClick(d->windowHandle(), Qt::Key_A);
            d->findChild<QToolButton *>("NewHong")->click();
        });
}

void addPaths()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QByteArray>("triple");
    QTest::addColumn<QByteArray>("keys"); // the button's key record; empty: unchanged
    QTest::addColumn<QString>("labelOption");
    QTest::addColumn<QString>("labelText");

    QByteArray playPause = bytes({2, 0, 0, 0, 0, 2, 0xCD, 0, 10, 0, 0, 0, 1, 2, 0xCD, 0, 10, 0, 0, 0});
    playPause.append(QByteArray(32, '\0'));
    QByteArray ctrlA = bytes({4, 0, 0, 0, 0,  0, 1, 0, 10, 0, 0, 0,              // press Ctrl
                              0, 1, 4, 0, 10, 0, 0, 0, 1,  1, 4, 0, 10, 0, 0, 0, // press, release A
                              1, 0, 1, 0, 10, 0, 0, 0});                         // release Ctrl
    ctrlA.append(QByteArray(16, '\0'));

    QTest::newRow("middle button") << QStringList{"MidKey"} << int(NoDialog) << bytes({1, 4, 0}) << QByteArray()
                                   << "MidKey"
                                   << "";
    QTest::newRow("report rate") << QStringList{"DPI_2"} << int(NoDialog) << bytes({7, 0, 0}) << QByteArray() << "DPI_2"
                                 << "";
    QTest::newRow("tilt left") << QStringList{"DPI_11", "VolumeUp_2"} << int(NoDialog) << bytes({3, 1, 0})
                               << QByteArray() << "VolumeUp_2"
                               << "";
    QTest::newRow("DPI down") << QStringList{"DPI_7", "VolumeUp_10"} << int(NoDialog) << bytes({2, 3, 0})
                              << QByteArray() << "VolumeUp_10"
                              << "";
    // The light strip's own code is 3 (2 means nothing to the mouse).
    QTest::newRow("light strip on/off") << QStringList{"DPI_9", "VolumeUp_6"} << int(NoDialog) << bytes({8, 3, 0})
                                        << QByteArray() << "VolumeUp_6"
                                        << "";
    // The mouse's sensor has no DPI table: 700 DPI is code 700 / 50 - 1.
    QTest::newRow("DPI lock 700") << QStringList{"DPI_4", "VolumeUp_20"} << int(NoDialog) << bytes({10, 13, 0})
                                  << QByteArray() << "DPI_4"
                                  << "-700";
    QTest::newRow("play/pause") << QStringList{"DPI_12", "StartPause_2"} << int(NoDialog) << bytes({5, 0, 0})
                                << playPause << "StartPause_2"
                                << "";
    QTest::newRow("fire key") << QStringList{"DPI_6"} << int(FireKeyDialog) << bytes({4, 50, 2}) << QByteArray()
                              << "DPI_6"
                              << "";
    QTest::newRow("key combination") << QStringList{"DPI_8"} << int(KeyCombinationDialog) << bytes({5, 0, 0}) << ctrlA
                                     << ""
                                     << "Ctrl+A";
}

// Shows the right-hand page that holds `option`, as its entry would.
void showPageOf(const Fixture &f, QWidget *option)
{
    auto *right = f.w<QStackedWidget>("stackedWidget_2");
    for (int i = 0; i < right->count(); ++i)
        if (right->widget(i)->isAncestorOf(option))
            right->setCurrentIndex(i);
}

} // namespace

class TestButtonPageOptions : public QObject
{
    Q_OBJECT
private slots:
    // The fourth selector stands for device button 4: its triple (and key
    // record) change, nothing else of the record does, in one send (a key
    // sequence in three confirmed steps).
    void optionWritesTheSelectedButton_data() { addPaths(); }
    void optionWritesTheSelectedButton()
    {
        QFETCH(QStringList, path);
        QFETCH(int, dialog);
        QFETCH(QByteArray, triple);
        QFETCH(QByteArray, keys);
        QFETCH(QString, labelOption);
        QFETCH(QString, labelText);
        Fixture f;
        ModalHandler handler;
        answer(handler, dialog);
        f.w("StartPause")->click();
        QCOMPARE(f.page->selectedButton(), 4);
        QCOMPARE(f.w<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        const QString before = f.text("StartPause");
        clickPath(f, path);
        QCOMPARE(handler.seen.size(), dialog == NoDialog ? 0 : 1);
        // The selector tells what the mouse holds: unchanged until it took it.
        QCOMPARE(f.text("StartPause"), before);
        QCOMPARE(f.page->types().at(4), int(f.start.buttonFunctions[4].type));

        const FlashDataMap flash = mouseFlash();
        QByteArray expected = bytesOf(f.start);
        expected.replace(kTripleOffset + 3 * 4, 3, triple);
        if (!keys.isEmpty())
            expected.replace(kKeyComboOffset + 52 * 4, 52, keys);
        QCOMPARE(bytesOf(flash).mid(kTripleOffset + 3 * 4, 3), triple);
        if (!keys.isEmpty())
            QCOMPARE(bytesOf(flash).mid(kKeyComboOffset + 52 * 4, 52).toHex(' '), keys.toHex(' '));
        // Nothing else of the record changed.
        QVERIFY(bytesOf(flash) == expected);
        QCOMPARE(sends(), keys.isEmpty() ? 1 : 2);

        const QString label = (labelOption.isEmpty() ? QString() : f.text(qPrintable(labelOption))) + labelText;
        QCOMPARE(f.text("StartPause"), label);
        QCOMPARE(f.page->types().at(4), int(quint8(triple[0])));
        QCOMPARE(f.page->values().at(4), int(quint8(triple[1])));
        QCOMPARE(f.page->extras().at(4), int(quint8(triple[2])));
        // Closed again; after a combination the function list stays open.
        QCOMPARE(f.w<QStackedWidget>("stackedWidget")->currentIndex(), dialog == KeyCombinationDialog ? 1 : 0);
        QCOMPARE(f.w<QStackedWidget>("stackedWidget_2")->currentIndex(), 4);
    }

    // Every writing entry of the function list and every option of the
    // right-hand pages has its own slot, which the form connects by name;
    // one click writes the option's own function once (never a neighbour's:
    // the whole triple and the key record are the option's), and the record
    // it leaves exports and imports back.
    void everyOptionWritesOnceThroughItsSlot_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("triple");
        QTest::addColumn<int>("usage"); // the multimedia key's; 0: the key record stays
        for (const buttonoptions::PlainOption &o : buttonoptions::plainOptions())
            QTest::newRow(o.object) << o.object << bytes({o.type, o.p1, o.p2}) << 0;
        // The mouse's sensor has no DPI table: a DPI's code is DPI / 50 - 1.
        for (const buttonoptions::DpiLockOption &o : buttonoptions::dpiLockOptions())
            QTest::newRow(o.object) << o.object << bytes({10, o.dpi / 50 - 1, 0}) << 0;
        for (int i = 0; i < keytable::consumerKeyCount(); ++i)
            QTest::newRow(keytable::consumerKeyAt(i).option)
                << keytable::consumerKeyAt(i).option << bytes({5, 0, 0}) << int(keytable::consumerKeyAt(i).usage);
    }
    void everyOptionWritesOnceThroughItsSlot()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, triple);
        QFETCH(int, usage);
        Fixture f;
        const QByteArray slot = "on_" + option.toLatin1() + "_clicked(bool)";
        QVERIFY2(f.page->metaObject()->indexOfSlot(slot) >= 0, slot.constData());
        f.w("StartPause")->click();
        QToolButton *button = f.w(qPrintable(option));
        showPageOf(f, button);
        button->click();
        // A multimedia key goes through its key slot, which the mouse takes
        // in two confirmed steps (the record, then the function); anything else is one send.
        QCOMPARE(sends(), usage ? 2 : 1);
        const FlashDataMap flash = mouseFlash();
        QCOMPARE(bytesOf(flash).mid(kTripleOffset + 3 * 4, 3).toHex(' '), triple.toHex(' '));
        const KeyComboRecord keys = usage ? buttonfn::makeConsumerKeyRecord(quint16(usage)) : f.start.keyCombos[4];
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&flash.keyCombos[4]), sizeof keys).toHex(' '),
                 QByteArray(reinterpret_cast<const char *>(&keys), sizeof keys).toHex(' '));
        QCOMPARE(f.page->types().at(4), int(quint8(triple[0])));
        QCOMPARE(f.page->values().at(4), int(quint8(triple[1])));
        QCOMPARE(f.page->extras().at(4), int(quint8(triple[2])));

        QTemporaryDir dir;
        QVERIFY(f.page->exportTo(dir.filePath(QStringLiteral("config.bin"))));
        QFile file(dir.filePath(QStringLiteral("config.bin")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        FlashDataMap back{};
        QCOMPARE(parseConfigFile(&file, recordvalues::catalogueModel(0), &back), 0);
        QVERIFY(bytesOf(back) == bytesOf(flash));
    }

    // The entries that open a page of options only show it: no write, no
    // change of a check mark.
    void pageSwitchesOnlyShowPages()
    {
        Fixture f;
        f.w("StartPause")->click();
        clickPath(f, {"DPI_11", "VolumeUp_2"});
        // The tilt is the mouse's before the page shows it on the selector.
        QVERIFY(writerwait::held());
        f.w("StartPause")->click();
        hidusb::sim::clearJournal();
        auto *right = f.w<QStackedWidget>("stackedWidget_2");
        const QList<QPair<const char *, const char *>> switches = {{"DPI_11", "page_4"}, {"DPI_13", "page_10"},
                                                                   {"DPI_4", "page_8"},  {"DPI_7", "page_7"},
                                                                   {"DPI_9", "page_6"},  {"DPI_12", "page_3"}};
        for (const auto &s : switches) {
            f.w(s.first)->click();
            QCOMPARE(right->currentWidget()->objectName(), QString(s.second));
            QCOMPARE(f.w<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        }
        QCOMPARE(sends(), 0);
        QVERIFY(f.w("VolumeUp_2")->isChecked());
    }

    // The fire key writes only what its dialog confirmed: a press and a
    // double click each open the dialog once, with nothing written before
    // it was answered and nothing at all when it was declined.
    void fireKeyWritesOnlyAfterOk_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("press, OK") << false << true;
        QTest::newRow("double click, OK") << true << true;
        QTest::newRow("press, cancel") << false << false;
        QTest::newRow("double click, cancel") << true << false;
    }
    void fireKeyWritesOnlyAfterOk()
    {
        QFETCH(bool, doubleClick);
        QFETCH(bool, confirm);
        Fixture f;
        f.w("StartPause")->click();
        int sentAtDialog = -1;
        ModalHandler handler;
        handler.queue([&](QDialog *d) {
            sentAtDialog = sends();
            d->findChild<QSpinBox *>("Time")->setValue(50);
            d->findChild<QSpinBox *>("Count")->setValue(2);
            d->findChild<QToolButton *>(confirm ? "NewHong" : "NewHong_2")->click();
        });
        if (doubleClick)
            QTest::mouseDClick(f.w("DPI_6"), Qt::LeftButton);
        else
            QTest::mouseClick(f.w("DPI_6"), Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(handler.seen, QStringList{"FireKey"});
        QCOMPARE(sentAtDialog, 0);
        QCOMPARE(sends(), confirm ? 1 : 0);
        QCOMPARE(bytesOf(mouseFlash()).mid(kTripleOffset + 3 * 4, 3),
                 confirm ? bytes({4, 50, 2}) : bytesOf(f.start).mid(kTripleOffset + 3 * 4, 3));
    }

    // The handlers that give a button whose macro is gone its built-in
    // function back answer to their names: called with true, each writes
    // that function into the selected button, once; the fire key writes the
    // values its dialog last confirmed.
    void builtInDefaultsByName_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<int>>("defaultOf");
        QTest::addColumn<bool>("fireKeyConfirmed");
        QTest::addColumn<QByteArray>("triple");
        QTest::newRow("left") << "LeftKey_3" << QList<int>{0} << false << bytes({1, 1, 0});
        QTest::newRow("right") << "RightKey_3" << QList<int>{1} << false << bytes({1, 2, 0});
        QTest::newRow("middle") << "MidKey" << QList<int>{2} << false << bytes({1, 4, 0});
        QTest::newRow("back") << "BackKey_2" << QList<int>{3} << false << bytes({1, 8, 0});
        QTest::newRow("forward") << "ForWardKey" << QList<int>{4} << false << bytes({1, 16, 0});
        QTest::newRow("DPI cycle") << "VolumeUp_8" << QList<int>{5} << false << bytes({2, 1, 0});
        QTest::newRow("DPI up") << "VolumeUp_9" << QList<int>{6} << false << bytes({2, 2, 0});
        QTest::newRow("DPI down") << "VolumeUp_10" << QList<int>{7} << false << bytes({2, 3, 0});
        QTest::newRow("report rate") << "DPI_2" << QList<int>{8, 9} << false << bytes({7, 0, 0});
        QTest::newRow("fire key, never confirmed") << "DPI_6" << QList<int>{10} << false << bytes({4, 10, 3});
        QTest::newRow("fire key, confirmed") << "DPI_6" << QList<int>{10} << true << bytes({4, 50, 2});
        QTest::newRow("undefined") << "DPI_5" << QList<int>{11, 12, 13, 14, 15} << false << bytes({0, 0, 0});
    }
    void builtInDefaultsByName()
    {
        QFETCH(QString, option);
        QFETCH(QList<int>, defaultOf);
        QFETCH(bool, fireKeyConfirmed);
        QFETCH(QByteArray, triple);
        for (const int b : defaultOf)
            QCOMPARE(QString(buttonoptions::builtInDefaultOption(b)), option);
        Fixture f;
        if (fireKeyConfirmed) {
            ModalHandler handler;
            answer(handler, FireKeyDialog);
            f.w("BackKey")->click();
            clickPath(f, {"DPI_6"});
            QCOMPARE(handler.seen, QStringList{"FireKey"});
            QVERIFY(writerwait::held());
            hidusb::sim::clearJournal();
        }
        f.w("StartPause")->click();
        QVERIFY(QMetaObject::invokeMethod(f.page.get(), qPrintable("on_" + option + "_clicked"), Qt::DirectConnection,
                                          Q_ARG(bool, true)));
        QCOMPARE(sends(), 1);
        QCOMPARE(bytesOf(mouseFlash()).mid(kTripleOffset + 3 * 4, 3), triple);
        QCOMPARE(f.text("StartPause"), f.text(qPrintable(option)));
        QCOMPARE(f.page->types().at(4), int(triple[0]));
    }

    // A function-list entry clears every option of the right-hand pages: no
    // stale check mark tells of a function the button no longer has.
    void functionListEntryClearsTheRightPanel()
    {
        Fixture f;
        f.w("StartPause")->click();
        clickPath(f, {"DPI_11", "VolumeUp_2"});
        QVERIFY(f.w("VolumeUp_2")->isChecked());
        f.w("RightKey")->click();
        clickPath(f, {"MidKey"});
        QVERIFY(!f.page->options()->checkedButton());
        QCOMPARE(mouseFlash().buttonFunctions[4].type, quint8(3));
        QCOMPARE(mouseFlash().buttonFunctions[1].p1, quint8(4));
    }

    // The selector of the only left click can still be checked through its
    // number marker while the function list is open for another button:
    // every option then gives the left-button notice, opens no dialog of its
    // own and writes nothing.
    void onlyLeftClickIsKept_data() { addPaths(); }
    void onlyLeftClickIsKept()
    {
        QFETCH(QStringList, path);
        Fixture f;
        ModalHandler handler;
        handler.queue([](QDialog *d) { d->findChild<QToolButton *>("CloseButton")->click(); });
        f.w("RightKey")->click();
        f.w("Number1")->click();
        QCOMPARE(f.page->selectedButton(), 0);
        const QString leftLabel = f.text("FireKey");
        clickPath(f, path);
        QCOMPARE(handler.seen, QStringList{"LeftButtonOnly"});
        QCOMPARE(sends(), 0);
        QVERIFY(pagetest::sameRecord(mouseFlash(), f.start));
        QVERIFY(pagetest::sameRecord(currentFlashData, f.start));
        QCOMPARE(f.text("FireKey"), leftLabel);
        QCOMPARE(f.page->types().at(0), 1);
        QCOMPARE(f.page->values().at(0), 1);
    }

    // The mouse's debounce is shown and announced for the summary panel
    // whenever the page shows the mouse's data; it is never sent back, and
    // a short one raises no warning (that is for the user's own choice).
    void debounceFromTheMouseIsShownNotSent_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<int>("shown");
        QTest::newRow("refill") << 0 << 4;
        QTest::newRow("first fill after attach") << 1 << 23;
        QTest::newRow("factory settings") << 2 << 8;
    }
    void debounceFromTheMouseIsShownNotSent()
    {
        QFETCH(int, fill);
        QFETCH(int, shown);
        Fixture f([](FlashDataMap &r) { r.debounceTime = 12; });
        auto *box = f.w<DebounceTime>("DebunceButton");
        QCOMPARE(box->comboBox()->currentIndex(), 12);

        ModalHandler handler;
        QSignalSpy announced(PostMsg::instance(), &PostMsg::SigDebunce);
        FlashDataMap next = f.start;
        next.debounceTime = quint8(shown);
        if (fill == 0)
            f.page->SlotUpDataButtonUIB(next);
        else if (fill == 1)
            f.page->SlotUpDataButtonUIButton(next);
        else
            f.page->SlotFormResetButton();
        QApplication::processEvents();

        QCOMPARE(box->comboBox()->currentIndex(), shown);
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.last().at(0).toString(), QStringLiteral("%1ms").arg(shown));
        QCOMPARE(sends(), 0);
        QCOMPARE(int(mouseFlash().debounceTime), 12);
        QVERIFY(handler.seen.isEmpty());
    }
};

VELMORAX_TEST_MAIN(TestButtonPageOptions)
#include "tst_buttonpageoptions.moc"
