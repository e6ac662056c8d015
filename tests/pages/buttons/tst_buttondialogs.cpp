// The button page's notices, the fire-key dialog and the key-combination
// dialog: texts in every language, the ways out, the values handed back and
// the key capture.

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "pages/buttons/buttonnotices.h"
#include "pages/buttons/firekey.h"
#include "pages/buttons/groupkey.h"
#include "platform/keyhook/keyboardhook.h"
#include "support/modalhandler.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Qt tests that drive the button page's three notices, the FireKey dialog and the GroupKey
// key-combination dialog through their texts, sizes, ways out, returned values and key capture.
// The helpers build a notice from its object name, find the combination field and send
// press/release pairs to a dialog's window. Each test starts in language 0, and switchLanguage
// sets the global index and emits the all-language signal, so texts can be compared with
// catalogueText for that language. Modal paths go through ModalHandler: a queued callback is
// handed the modal dialog, and its seen list is compared with dialog object names.
// KeyboardHook::state for the KeyCombination user shows whether capture is installed, which the
// tests check on show, on OK and on every way out.
QDialog *makeNotice(const QString &which)
{
    // Any name other than the first two builds a GroupMaxThree, so a mistyped row name still gives
    // a dialog but then fails the objectName comparison in noticeTexts; the caller owns the
    // returned dialog.
    if (which == QLatin1String("LeftButtonOnly"))
        return new LeftButtonOnly;
    if (which == QLatin1String("MakeMacro"))
        return new MakeMacro;
    return new GroupMaxThree;
}

QLineEdit *field(GroupKey &d)
{
    // Yields null if the dialog has no child of that name, and every caller dereferences the
    // result directly.
    return d.findChild<QLineEdit *>("lineEdit");
}

// A key pressed and released on the dialog's window, as the keyboard
// delivers it (the capture sees the window's key events).
void tap(GroupKey &d, Qt::Key key)
{
    // windowHandle() exists only once the dialog has been shown, so every test shows the dialog
    // before tapping keys.
    QTest::keyPress(d.windowHandle(), key);
    QTest::keyRelease(d.windowHandle(), key);
}

} // namespace

// The slots fall into three groups (notices, fire key, key combination), and QtTest runs init()
// before each of them, so every test begins in language 0.
class ButtonDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void noticeTexts_data();
    void noticeTexts();
    void noticeMissingKeyGivesEmptyText();
    void noticeWaysOut_data();
    void noticeWaysOut();
    void leftButtonOnlyHasNoOk();

    void fireKeyTextsFollowLanguage();
    void captionsFitInEveryLanguage();
    void keyFieldIsReadable();
    void fireKeyResult_data();
    void fireKeyResult();
    void fireKeyTypedValuesStayInRange_data();
    void fireKeyTypedValuesStayInRange();

    void capture_data();
    void capture();
    void entryWindowStartsANewCombination();
    void modifierKeysAddNothing();
    void confirm_data();
    void confirm();
    void tooManyKeysShowTheNoticeAndClearTheField();
    void okNeedsACombination_data();
    void okNeedsACombination();
    void pasteIsUpperCased();
    void escapeIsCapturedNotAWayOut();
    void everyWayOutRemovesTheHook_data();
    void everyWayOutRemovesTheHook();

private:
    // Private, so QtTest does not run it as a test.
    void switchLanguage(int index);
};

void ButtonDialogsTest::initTestCase()
{
    loadTextCatalogue();
    // At least three languages are needed because the data rows and loops below use languages 0, 1
    // and 2.
    QVERIFY(languageTables.languageCount() >= 3);
}

void ButtonDialogsTest::init()
{
    // Only the index is reset, with no signal; a dialog built after this reads the index when it
    // is made, which is what the fresh-notice check in noticeTexts relies on.
    languageIndex = 0;
}

void ButtonDialogsTest::switchLanguage(int index)
{
    languageIndex = index;
    // The index is set before the emit so that any slot reading languageIndex during the signal
    // already sees the new language.
    emit PostMsg::instance()->SigAllLanguage(index);
}

// ---------------------------------------------------------------------------
// Notices

void ButtonDialogsTest::noticeTexts_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("language");
    // Each notice paired with the catalogue section and key of its label text; the key names are
    // used as the catalogue spells them.
    const struct
    {
        const char *which, *section, *key;
    } notices[] = {{"LeftButtonOnly", "key", "DialogKeepLeftKey"},
                   {"MakeMacro", "home", "MakeMaro"},
                   {"GroupMaxThree", "home", "MaxThree"}};
    // Three notices times three languages gives nine rows, named like "MakeMacro/1".
    for (const auto &n : notices)
        for (int language = 0; language < 3; ++language)
            QTest::addRow("%s/%d", n.which, language) << n.which << n.section << n.key << language;
}

void ButtonDialogsTest::noticeTexts()
{
    QFETCH(QString, which);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, language);
    std::unique_ptr<QDialog> notice(makeNotice(which));
    QCOMPARE(notice->objectName(), which);
    // The fixed size is checked before the language switch, on the dialog as constructed.
    QCOMPARE(notice->size(), QSize(300, 140));
    switchLanguage(language);
    const QString expected = catalogueText(section, key, language);
    // An empty expected text would let a blank label pass, so the catalogue entry must exist.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(notice->findChild<QLabel *>("label")->text(), expected);
    // Only notices with an OK button are checked here; LeftButtonOnly has none, as
    // leftButtonOnlyHasNoOk asserts.
    if (auto *ok = notice->findChild<QToolButton *>("NewHong"))
        QCOMPARE(ok->text(), catalogueText("common", "OK", language));
    // A notice made while another language is current starts in it.
    std::unique_ptr<QDialog> fresh(makeNotice(which));
    QCOMPARE(fresh->findChild<QLabel *>("label")->text(), expected);
    // The three texts differ within a language (no notice shows another's).
    const QStringList all = {catalogueText("key", "DialogKeepLeftKey", language),
                             catalogueText("home", "MakeMaro", language), catalogueText("home", "MaxThree", language)};
    // Exactly one match among the three means no other notice has the same text, so the label
    // comparison really tells the notices apart.
    QCOMPARE(all.count(expected), 1);
}

void ButtonDialogsTest::noticeMissingKeyGivesEmptyText()
{
    // The language's file is read before its table is edited, not over the edit.
    const int chinese = catalogueLanguage(1);
    // A copy of the table is kept so that the removal below can be undone.
    const TextTable saved = languageTables.mouseSections["home"][chinese];
    languageTables.mouseSections["home"][chinese].remove("MaxThree");
    // Built before the switch, so the label text comes from the language change, which reads the
    // table without the entry.
    GroupMaxThree notice;
    switchLanguage(1);
    const QString shown = notice.findChild<QLabel *>("label")->text();
    // The table is restored before the comparison because a failing QCOMPARE returns at once and
    // would leave later tests with the entry removed.
    languageTables.mouseSections["home"][chinese] = saved;
    QCOMPARE(shown, QString());
}

void ButtonDialogsTest::noticeWaysOut_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");
    // Close and Escape apply to all three notices, OK only to the two that have one: eight rows in
    // all.
    for (const char *which : {"LeftButtonOnly", "MakeMacro", "GroupMaxThree"}) {
        QTest::addRow("%s/close", which) << which << "CloseButton";
        QTest::addRow("%s/Escape", which) << which << "Escape";
    }
    QTest::newRow("MakeMacro/OK") << "MakeMacro"
                                  << "NewHong";
    QTest::newRow("GroupMaxThree/OK") << "GroupMaxThree"
                                      << "NewHong";
}

void ButtonDialogsTest::noticeWaysOut()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    std::unique_ptr<QDialog> notice(makeNotice(which));
    ModalHandler handler;
    handler.queue([how](QDialog *d) {
        if (how == QLatin1String("Escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->findChild<QToolButton *>(how)->click();
    });
    // Every way out, OK included, ends exec() with Rejected.
    QCOMPARE(notice->exec(), int(QDialog::Rejected));
    // The handler met the notice itself and no other dialog.
    QCOMPARE(handler.seen, QStringList{which});
    QVERIFY(!notice->isVisible());
}

void ButtonDialogsTest::leftButtonOnlyHasNoOk()
{
    LeftButtonOnly notice;
    QVERIFY(!notice.findChild<QToolButton *>("NewHong"));
    // Minimum and maximum equal to the size fix the notice at 300 by 140, so it cannot be resized.
    QCOMPARE(notice.minimumSize(), QSize(300, 140));
    QCOMPARE(notice.maximumSize(), QSize(300, 140));
}

// ---------------------------------------------------------------------------
// Fire key

void ButtonDialogsTest::fireKeyTextsFollowLanguage()
{
    // One dialog serves all three languages, so the texts must follow the live switch, not only
    // the construction.
    FireKey d;
    for (int language = 0; language < 3; ++language) {
        switchLanguage(language);
        const QList<QPair<const char *, const char *>> texts = {
            {"label", "DialogFireKeyTimes"}, {"label_2", "DialogFireKeyInterval"}, {"label_3", "DialogFireKeyTips"}};
        for (const auto &pair : texts) {
            const QString expected = catalogueText("key", pair.second, language);
            // The failure message names the catalogue key whose text is missing.
            QVERIFY2(!expected.isEmpty(), pair.second);
            QCOMPARE(d.findChild<QLabel *>(pair.first)->text(), expected);
        }
        QCOMPARE(d.findChild<QToolButton *>("NewHong")->text(), catalogueText("common", "OK", language));
        QCOMPARE(d.findChild<QToolButton *>("NewHong_2")->text(), catalogueText("common", "Cancel", language));
    }
}

// A one-line caption that is wider than its label is cut off on screen.
void ButtonDialogsTest::captionsFitInEveryLanguage()
{
    FireKey fire;
    GroupKey group;
    for (int language = 0; language < 3; ++language) {
        switchLanguage(language);
        // Both dialogs are checked in each language, because a caption that fits in one language
        // can overflow in another.
        for (QDialog *d : {static_cast<QDialog *>(&fire), static_cast<QDialog *>(&group)})
            for (QLabel *label : d->findChildren<QLabel *>()) {
                // Wrapping labels take extra lines instead of widening, and empty ones need no
                // room, so only one-line captions with text are measured.
                if (label->wordWrap() || label->text().isEmpty())
                    continue;
                // The width is measured with the label's own font and compared with its contents
                // rectangle, which leaves out frame and margins; a failure reads for instance
                // "FireKey label in language 2: 130 > 120".
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(needed <= label->contentsRect().width(),
                         qPrintable(QStringLiteral("%1 %2 in language %3: %4 > %5")
                                        .arg(d->objectName(), label->objectName())
                                        .arg(language)
                                        .arg(needed)
                                        .arg(label->contentsRect().width())));
            }
    }
}

// The captured keys were the theme's light text on a white field.
void ButtonDialogsTest::keyFieldIsReadable()
{
    GroupKey group;
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // Wide capital letters give the text many ink pixels to measure.
    QLineEdit *edit = field(group);
    edit->setText(QStringLiteral("WWWW"));
    // Losing focus makes the grab show the field as it looks at rest.
    edit->clearFocus();
    // Inside the frame: the border line is not what carries the text.
    const QImage image = edit->grab(edit->rect().adjusted(3, 3, -3, -3)).toImage();
    // The field's own colour is what most of it shows; the text is the
    // pixel furthest from it.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // The most frequent colour is taken as the field's own; if 900 of 1000 pixels are white, white
    // wins.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // The contrast is the largest grey-level distance from that colour, on a scale of 0 to 255.
    int contrast = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            contrast = qMax(contrast, qAbs(qGray(image.pixel(x, y)) - qGray(background)));
    // A light grey text of level 200 on white (255) gives 55 and fails; dark text on white passes
    // easily.
    QVERIFY2(contrast >= 100, qPrintable(QString::number(contrast)));
}

void ButtonDialogsTest::fireKeyResult_data()
{
    QTest::addColumn<int>("presetInterval");
    QTest::addColumn<int>("presetCount");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("count");
    // The accepted rows show the kept ranges: interval 10 to 255 and count 0 to 3.
    QTest::newRow("OK keeps the preset") << 50 << 0 << "NewHong" << true << 50 << 0;
    QTest::newRow("OK at the low ends") << 10 << 0 << "NewHong" << true << 10 << 0;
    QTest::newRow("OK at the high ends") << 255 << 3 << "NewHong" << true << 255 << 3;
    // Out-of-range presets are clamped: 1000 becomes 255 and -4 becomes 0.
    QTest::newRow("preset held in range") << 1000 << -4 << "NewHong" << true << 255 << 0;
    // The way out without OK leaves the members at their starting values.
    QTest::newRow("Cancel") << 50 << 0 << "NewHong_2" << false << 10 << 3;
    QTest::newRow("close") << 50 << 0 << "CloseButton" << false << 10 << 3;
    QTest::newRow("Escape") << 50 << 0 << "Escape" << false << 10 << 3;
}

void ButtonDialogsTest::fireKeyResult()
{
    QFETCH(int, presetInterval);
    QFETCH(int, presetCount);
    QFETCH(QString, how);
    FireKey d;
    // The constructor's defaults (interval 10, count 3, and the same values in the spin boxes) are
    // checked before the presets change them.
    QCOMPARE(d.size(), QSize(406, 170));
    QCOMPARE(d.interval, 10);
    QCOMPARE(d.count, 3);
    QCOMPARE(d.findChild<QSpinBox *>("Time")->value(), 10);
    QCOMPARE(d.findChild<QSpinBox *>("Count")->value(), 3);
    d.setInterval(presetInterval);
    d.setCount(presetCount);
    ModalHandler handler;
    handler.queue([how](QDialog *dialog) {
        if (how == QLatin1String("Escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QToolButton *>(how)->click();
    });
    // exec() returns after the queued action; its return value is unused here, and the accepted
    // flag and members carry the result.
    d.exec();
    QCOMPARE(handler.seen, QStringList{"FireKey"});
    QTEST(d.accepted, "accepted");
    QTEST(d.interval, "interval");
    QTEST(d.count, "count");
}

void ButtonDialogsTest::fireKeyTypedValuesStayInRange_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("expectedCount");
    // Rows with -1 check only that the result stays in range, not an exact value.
    QTest::newRow("typed in range") << "120"
                                    << "2" << 120 << 2;
    // Only the range is certain here: the spin boxes refuse what would leave it.
    QTest::newRow("too many digits") << "9999"
                                     << "77" << -1 << -1;
    QTest::newRow("below the range") << "5"
                                     << "-2" << -1 << -1;
    QTest::newRow("letters") << "ab"
                             << "x" << -1 << -1;
}

void ButtonDialogsTest::fireKeyTypedValuesStayInRange()
{
    QFETCH(QString, time);
    QFETCH(QString, count);
    QFETCH(int, interval);
    QFETCH(int, expectedCount);
    FireKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *timeBox = d.findChild<QSpinBox *>("Time");
    auto *countBox = d.findChild<QSpinBox *>("Count");
    // Selecting all first makes the typed text replace the current value instead of being added to
    // it.
    timeBox->selectAll();
    QTest::keyClicks(timeBox, time);
    countBox->selectAll();
    QTest::keyClicks(countBox, count);
    d.findChild<QToolButton *>("NewHong")->click();
    QVERIFY(d.accepted);
    // Whatever was typed, the accepted values stay within 10 to 255 and 0 to 3.
    QVERIFY(d.interval >= 10 && d.interval <= 255);
    QVERIFY(d.count >= 0 && d.count <= 3);
    if (interval >= 0) {
        QCOMPARE(d.interval, interval);
        QCOMPARE(d.count, expectedCount);
    }
}

// ---------------------------------------------------------------------------
// Key combination

void ButtonDialogsTest::capture_data()
{
    // Keys are held as plain ints so that the list can travel through the data table.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("shown");
    using K = QList<int>;
    QTest::newRow("three keys") << K{Qt::Key_A, Qt::Key_B, Qt::Key_D} << "A+B+D";
    // A fourth key clears the three-key combination and starts a new one with itself.
    QTest::newRow("a fourth key starts anew") << K{Qt::Key_A, Qt::Key_B, Qt::Key_D, Qt::Key_G} << "G";
    // The fourth press starts anew even when the key is already in the combination.
    QTest::newRow("same key again after three") << K{Qt::Key_A, Qt::Key_B, Qt::Key_D, Qt::Key_D} << "D";
    QTest::newRow("second press of a key ignored") << K{Qt::Key_A, Qt::Key_A} << "A";
    QTest::newRow("a key already entered adds nothing") << K{Qt::Key_A, Qt::Key_B, Qt::Key_A} << "A+B";
    // Names are compared whole: "S" is not part of "Space".
    QTest::newRow("S after Space") << K{Qt::Key_Space, Qt::Key_S} << "Space+S";
    // F10 leaves the field empty.
    QTest::newRow("F10 is a system key") << K{Qt::Key_F10} << "";
    // Escape is shown under the name "Esc".
    QTest::newRow("Escape is a key") << K{Qt::Key_Escape} << "Esc";
}

void ButtonDialogsTest::capture()
{
    QFETCH(QList<int>, keys);
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Keys are tapped in row order, each pressed and then released.
    for (int key : keys)
        tap(d, Qt::Key(key));
    QTEST(field(d)->text(), "shown");
}

void ButtonDialogsTest::entryWindowStartsANewCombination()
{
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Held down: the repeats give the key once.
    QTest::keyPress(d.windowHandle(), Qt::Key_A);
    // A second press without a release in between stands for the key held down.
    QTest::keyPress(d.windowHandle(), Qt::Key_A, Qt::NoModifier, -1);
    QTest::keyRelease(d.windowHandle(), Qt::Key_A);
    QCOMPARE(field(d)->text(), QString("A"));
    // The combination must be complete 2000 ms after its first key.
    QTest::qWait(2100);
    tap(d, Qt::Key_B);
    QCOMPARE(field(d)->text(), QString("B"));
    // The window restarted with B: C still joins it.
    tap(d, Qt::Key_C);
    QCOMPARE(field(d)->text(), QString("B+C"));
}

void ButtonDialogsTest::modifierKeysAddNothing()
{
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    tap(d, Qt::Key_Shift);
    QCOMPARE(field(d)->text(), QString());
    tap(d, Qt::Key_A);
    // A modifier tapped after a key leaves the field as it was.
    tap(d, Qt::Key_Control);
    QCOMPARE(field(d)->text(), QString("A"));
    tap(d, Qt::Key_B);
    tap(d, Qt::Key_D);
    // After three names a modifier starts a new, empty combination.
    tap(d, Qt::Key_Shift);
    QCOMPARE(field(d)->text(), QString());
}

void ButtonDialogsTest::confirm_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("keyText");
    using K = QList<int>;
    // The ticked column lists check-box object names; the key text combines them with the tapped
    // keys.
    QTest::newRow("Ctrl+Alt+Del") << QStringList{"Ctrl", "Alt"} << K{Qt::Key_Delete} << "Ctrl+Alt+Del";
    // Win ticked before Shift still gives Shift first: the order comes from the dialog, not from
    // the ticking.
    QTest::newRow("modifiers in fixed order") << QStringList{"Win", "Shift"} << K{Qt::Key_A} << "Shift+Win+A";
    QTest::newRow("keys only") << QStringList{} << K{Qt::Key_F1, Qt::Key_Home} << "F1+Home";
    // Modifiers alone are accepted, unlike the empty field in okNeedsACombination.
    QTest::newRow("modifiers only") << QStringList{"Shift", "Ctrl", "Alt"} << K{} << "Shift+Ctrl+Alt";
}

void ButtonDialogsTest::confirm()
{
    QFETCH(QStringList, ticked);
    QFETCH(QList<int>, keys);
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (const QString &name : ticked)
        d.findChild<QCheckBox *>(name)->setChecked(true);
    for (int key : keys)
        tap(d, Qt::Key(key));
    d.findChild<QToolButton *>("NewHong")->click();
    QVERIFY(d.accepted);
    QTEST(d.keyText, "keyText");
    QVERIFY(!d.isVisible());
    // Accepting with OK removes the keyboard hook.
    QVERIFY(!KeyboardHook::state(KeyboardHook::User::KeyCombination).hookHandle);
}

void ButtonDialogsTest::tooManyKeysShowTheNoticeAndClearTheField()
{
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Three ticked modifiers plus A make four names, one more than allowed.
    for (const char *name : {"Shift", "Ctrl", "Alt"})
        d.findChild<QCheckBox *>(name)->setChecked(true);
    tap(d, Qt::Key_A);
    ModalHandler handler;
    d.findChild<QToolButton *>("NewHong")->click();
    QCOMPARE(handler.seen, QStringList{"GroupMaxThree"});
    QVERIFY(!d.accepted);
    QVERIFY(d.isVisible());
    // The refusal clears the field but keeps the ticks.
    QCOMPARE(field(d)->text(), QString());
    QVERIFY(d.findChild<QCheckBox *>("Alt")->isChecked());
    // Still capturing: the user corrects the entry and confirms.
    d.findChild<QCheckBox *>("Alt")->setChecked(false);
    // With Alt unticked, Shift, Ctrl and B make three names, which OK accepts.
    tap(d, Qt::Key_B);
    QCOMPARE(field(d)->text(), QString("B"));
    d.findChild<QToolButton *>("NewHong")->click();
    QVERIFY(d.accepted);
    QCOMPARE(d.keyText, QString("Shift+Ctrl+B"));
}

void ButtonDialogsTest::okNeedsACombination_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("keyText");
    // What a refusal says: a modifier typed instead of ticked, or no key.
    QTest::addColumn<QString>("refusal");
    // Catalogue keys in the "macro" section for the two refusal texts.
    const QString noKey = QStringLiteral("DialogPressKey");
    const QString modifier = QStringLiteral("DialogModifierTyped");
    QTest::newRow("nothing") << QStringList{} << "" << false << "" << noKey;
    QTest::newRow("pasted modifier words") << QStringList{} << "ctrl+a" << false << "" << modifier;
    QTest::newRow("pasted modifier and a key") << QStringList{} << "ctrl+pgup" << false << "" << modifier;
    // A pasted modifier is refused even when a modifier box is ticked.
    QTest::newRow("pasted modifier alone") << QStringList{"Alt"} << "Win" << false << "" << modifier;
    QTest::newRow("pasted unknown name") << QStringList{"Ctrl"} << "banana" << false << "" << noKey;
    // An empty name between two pluses refuses the entry.
    QTest::newRow("pasted empty name") << QStringList{} << "a++b" << false << "" << noKey;
    QTest::newRow("pasted whole key names") << QStringList{"Alt"} << "f4" << true << "Alt+F4"
                                            << "";
    QTest::newRow("pasted two keys") << QStringList{} << "a+b" << true << "A+B"
                                     << "";
    // A whole key name is one whatever its case; the answer spells it as
    // the key table does, which the key record is built from.
    QTest::newRow("pasted space") << QStringList{} << "space" << true << "Space"
                                  << "";
    QTest::newRow("pasted Esc") << QStringList{} << "Esc" << true << "Esc"
                                << "";
    QTest::newRow("pasted Enter") << QStringList{"Ctrl"} << "Enter" << true << "Ctrl+Enter"
                                  << "";
    QTest::newRow("pasted Home") << QStringList{} << "Home" << true << "Home"
                                 << "";
    QTest::newRow("pasted Del") << QStringList{"Ctrl", "Alt"} << "Del" << true << "Ctrl+Alt+Del"
                                << "";
    // The case of the paste does not matter, and the answer takes the key table's spelling: "pgUP"
    // becomes "PgUp".
    QTest::newRow("pasted PgUp") << QStringList{} << "pgUP" << true << "PgUp"
                                 << "";
    QTest::newRow("pasted Num+") << QStringList{} << "num+" << true << "Num+"
                                 << "";
    // The plus ending "num+" belongs to the name, so the text splits into Num+, F12 and A.
    QTest::newRow("pasted Num+ among others") << QStringList{} << "num++f12+a" << true << "Num++F12+A"
                                              << "";
    QTest::newRow("pasted part of a name") << QStringList{} << "spac" << false << "" << noKey;
    // A side-specific modifier name is refused as a modifier.
    QTest::newRow("pasted side modifier") << QStringList{} << "lctrl" << false << "" << modifier;
}

// OK takes a captured combination or whole key names only; anything else
// keeps the dialog open with the notice, and nothing is handed back.
void ButtonDialogsTest::okNeedsACombination()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, pasted);
    QFETCH(bool, accepted);
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (const QString &name : ticked)
        d.findChild<QCheckBox *>(name)->setChecked(true);
    if (!pasted.isEmpty()) {
        // The paste is simulated as in pasteIsUpperCased: insert the text, then emit the signal an
        // edit by the user would give.
        field(d)->insert(pasted);
        emit field(d)->textEdited(field(d)->text());
    }
    ModalHandler handler;
    QStringList said;
    // keepText collects the text of the notice the handler meets into said.
    handler.queue(keepText(&said));
    d.findChild<QToolButton *>("NewHong")->click();
    QCOMPARE(d.accepted, accepted);
    QCOMPARE(d.isVisible(), !accepted);
    // A refused OK shows the UpDateWarning dialog and nothing else; an accepted one shows no
    // dialog.
    QCOMPARE(handler.seen, accepted ? QStringList() : QStringList{"UpDateWarning"});
    if (accepted) {
        QTEST(d.keyText, "keyText");
    } else {
        // After a refusal the dialog stays open and capture stays installed.
        QVERIFY(KeyboardHook::state(KeyboardHook::User::KeyCombination).hookHandle);
        QFETCH(QString, refusal);
        // The two-argument catalogueText is compared for language 0, the language every test
        // starts in.
        QCOMPARE(said, QStringList{catalogueText(QStringLiteral("macro"), refusal)});
    }
}

void ButtonDialogsTest::pasteIsUpperCased()
{
    GroupKey d;
    d.show();
    QLineEdit *edit = field(d);
    edit->setFocus();
    edit->insert("ctrl+a");
    // insert() is not an edit of the user's: the slot runs for edits only.
    emit edit->textEdited(edit->text());
    QCOMPARE(edit->text(), QString("CTRL+A"));
    // Typing never edits the field.
    QTest::keyClicks(edit, "xyz");
    QCOMPARE(edit->text(), QString("CTRL+A"));
}

void ButtonDialogsTest::escapeIsCapturedNotAWayOut()
{
    GroupKey d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // With a check box focused the key reaches the dialog itself.
    d.findChild<QCheckBox *>("Ctrl")->setFocus();
    tap(d, Qt::Key_Escape);
    tap(d, Qt::Key_F12);
    QVERIFY(d.isVisible());
    QCOMPARE(field(d)->text(), QString("Esc+F12"));
    // Space toggles the focused box and is captured as a key too.
    tap(d, Qt::Key_Space);
    // Space both ticks the focused box and is added to the captured keys.
    QVERIFY(d.findChild<QCheckBox *>("Ctrl")->isChecked());
    QCOMPARE(field(d)->text(), QString("Esc+F12+Space"));
}

void ButtonDialogsTest::everyWayOutRemovesTheHook_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "NewHong_2";
    QTest::newRow("close") << "CloseButton";
    QTest::newRow("window closed") << "close()";
    QTest::newRow("destroyed") << "";
}

void ButtonDialogsTest::everyWayOutRemovesTheHook()
{
    QFETCH(QString, how);
    // A reference to the hook state, which outlives the dialog and is read again after it is
    // destroyed.
    const auto &state = KeyboardHook::state(KeyboardHook::User::KeyCombination);
    {
        // The inner scope ends the dialog's life here, which is the only way out for the
        // "destroyed" row.
        GroupKey d;
        d.show();
        // Showing the dialog installs the hook.
        QVERIFY(state.hookHandle);
        tap(d, Qt::Key_A);
        if (how == QLatin1String("close()"))
            d.close();
        else if (!how.isEmpty())
            d.findChild<QToolButton *>(how)->click();
        // For the rows that leave while the dialog still exists, the hook is already gone and
        // nothing was accepted.
        if (!how.isEmpty()) {
            QVERIFY(!state.hookHandle);
            QVERIFY(!d.accepted);
        }
    }
    // Holds for all four rows, including plain destruction.
    QVERIFY(!state.hookHandle);
    // A key after the dialog is gone reaches no one.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // No comparison follows; the row passes if the key is delivered without a failure.
    QTest::keyClick(other.windowHandle(), Qt::Key_B);
}

// Test entry point for this class; the included moc output supplies the slot metadata QtTest uses.
VELMORAX_TEST_MAIN(ButtonDialogsTest)
#include "tst_buttondialogs.moc"
