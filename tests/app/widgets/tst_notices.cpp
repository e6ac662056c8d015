/*
 * Exercises the program's small notice dialogs and its already-running notice against a fake
 * screen and a hand-built three-language catalogue. Before each test, init resets the shared
 * globals the notices read when they are built: the catalogue, the fake screen's dpi, the language
 * index and the offline notice kind. Children are found by object names such as "label",
 * "NewHong", "OK" and "Cancel", and their texts read through labelOf. The ExeIsRun tests instead
 * point the notice at temporary JSON language files, a folder that must be set before construction
 * and cleared afterwards.
 */
#include "app/appglobals.h"
#include "app/macroini.h"
#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "app/widgets/exeisrun.h"
#include "app/widgets/look.h"
#include "app/widgets/notices.h"
#include "platform/desktop/screen.h"
#include "support/testmain.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Stands in for the desktop so notice fonts and positions do not depend on the real screen; only
// dpi changes between tests, and the width stays 1920.
class FakeScreen : public ScreenSource
{
public:
    qreal dpi = 96;
    int desktopWidth() const override { return 1920; }
    qreal logicalDpi() const override { return dpi; }
    QPoint cursorPos() const override { return QPoint(); }
    QColor colorAt(const QPoint &) const override { return QColor(); }
};

// Three languages whose texts carry their language's tag, so a lookup in
// the wrong language shows.
void fillCatalogue()
{
    // Cleared first so that repeated calls from init never add languages past the three.
    languageTables.clear();
    const char *tags[] = {"en", "zh", "ru"};
    // Every text is "tag:key", e.g. "ru:OK" for the third language's OK, so a text read from the
    // wrong language or key cannot pass.
    for (int l = 0; l < 3; ++l) {
        appendLanguage(languageTables);
        const QString tag = QString::fromLatin1(tags[l]);
        // Inserts one key into language l of a mouse section, creating the section on first use.
        auto put = [&](const char *section, const char *key) {
            languageTables.mouseSections[QString::fromLatin1(section)][l].insert(
                QString::fromLatin1(key), QStringLiteral("%1:%2").arg(tag, QString::fromLatin1(key)));
        };
        put("home", "ErrorDevice");
        put("infoTips", "DialogOffline");
        put("infoTips", "TimeOut");
        put("infoTips", "DialogCutFinished");
        put("common", "OK");
        put("common", "Cancel");
        put("Settings", "DialogRestore");
        put("key", "DialogDebounceTips");
    }
}

// Tries a QLabel with that object name first, then a QToolButton; when neither exists it returns
// "<no name>", which no expected text equals, so the comparison fails showing a readable value.
QString labelOf(QWidget *w, const char *name = "label")
{
    if (auto *label = w->findChild<QLabel *>(QString::fromLatin1(name)))
        return label->text();
    if (auto *button = w->findChild<QToolButton *>(QString::fromLatin1(name)))
        return button->text();
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A QVERIFY inside a helper with no return value only leaves the helper; the failure is still
    // recorded against the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// JSON needs double quotes; writing the fixtures with single quotes and swapping them here keeps
// the C string literals readable.
QByteArray J(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestNotices : public QObject
{
    Q_OBJECT

    FakeScreen fakeScreen;

private slots:
    // Set once; every notice built in these tests reads the fake screen.
    void initTestCase() { screen::setSource(&fakeScreen); }

    // Runs before each test, because the tests change these process-wide values.
    void init()
    {
        fillCatalogue();
        fakeScreen.dpi = 96;
        languageIndex = 0;
        offlineNoticeKind = 0;
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("opener");
        QTest::addColumn<QSize>("openerSize");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QPoint>("expected");
        // Expected points follow opener + (opener size - notice size) / 2 + offset: x = 100 +
        // (800-300)/2 - 75 = 275 and y = 50 + (600-140)/2 - 65 = 215.
        QTest::newRow("settings page restore")
            << QPoint(100, 50) << QSize(800, 600) << QSize(300, 140) << -75 << -65 << QPoint(275, 215);
        QTest::newRow("main window offline")
            << QPoint(0, 0) << QSize(1020, 700) << QSize(300, 140) << 0 << -20 << QPoint(360, 260);
        // 301/2 gives 150 and 141/2 gives 70; the half pixel is dropped.
        QTest::newRow("odd sizes truncate")
            << QPoint(0, 0) << QSize(301, 141) << QSize(0, 0) << 0 << 0 << QPoint(150, 70);
        // A notice larger than its opener: the negative half truncates
        // toward zero (-1, not -2).
        QTest::newRow("negative half") << QPoint(10, 10) << QSize(300, 140) << QSize(303, 143) << 0 << 0
                                       << QPoint(9, 9);
        // x = 200 + (1020-300)/2 - 409 = 151 and y = 100 + (700-140)/2 - 202 = 178.
        QTest::newRow("debounce notice") << QPoint(200, 100) << QSize(1020, 700) << QSize(300, 140) << -409 << -202
                                         << QPoint(151, 178);
    }

    void placement()
    {
        QFETCH(QPoint, opener);
        QFETCH(QSize, openerSize);
        QFETCH(QSize, dialog);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(QPoint, expected);
        QCOMPARE(look::centredPosition(opener, openerSize, dialog, dx, dy), expected);
    }

    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("tag");
        QTest::newRow("English") << 0 << "en";
        QTest::newRow("Chinese") << 1 << "zh";
        QTest::newRow("Russian") << 2 << "ru";
    }

    void textsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, tag);
        languageIndex = language;
        // Builds the expected text for the language under test, e.g. "zh:OK".
        const auto t = [&](const char *key) { return tag + QLatin1Char(':') + QLatin1String(key); };

        QuestiondialogB duplicate;
        QCOMPARE(labelOf(&duplicate), t("ErrorDevice"));
        // This notice has a fixed 300x130 size and, unlike the others here, no NewHong button.
        QCOMPARE(duplicate.size(), QSize(300, 130));
        QCOMPARE(duplicate.minimumSize(), duplicate.maximumSize());
        QVERIFY(!duplicate.findChild<QToolButton *>("NewHong"));

        MouseOffLine offline;
        QCOMPARE(labelOf(&offline), t("DialogOffline"));
        QCOMPARE(labelOf(&offline, "NewHong"), t("OK"));

        CutFinished finished;
        QCOMPARE(labelOf(&finished), t("DialogCutFinished"));
        QCOMPARE(labelOf(&finished, "NewHong"), t("OK"));

        ContainReset reset;
        QCOMPARE(labelOf(&reset), t("DialogRestore"));
        QCOMPARE(labelOf(&reset, "OK"), t("OK"));
        QCOMPARE(labelOf(&reset, "Cancel"), t("Cancel"));

        UpDateWarning warning;
        QCOMPARE(labelOf(&warning), QStringLiteral("Confirm Delete")); // the opener's text goes here
        QCOMPARE(labelOf(&warning, "NewHong"), t("OK"));

        LessThree debounce;
        QCOMPARE(labelOf(&debounce), t("DialogDebounceTips"));
        QCOMPARE(labelOf(&debounce, "NewHong"), t("OK"));
    }

    void languageChangeRetextsOpenNotices()
    {
        UpDateWarning warning;
        warning.setText(QStringLiteral("Only the mouse has an update"));
        ContainReset reset;
        reset.setText(QStringLiteral("New firmware?"));
        // Emitting the signal directly stands in for a language change to index 2.
        emit PostMsg::instance()->SigAllLanguage(2);
        // A text set by the opener survives the change, while the button texts are looked up again
        // in the third language.
        QCOMPARE(labelOf(&warning), QStringLiteral("Only the mouse has an update"));
        QCOMPARE(labelOf(&warning, "NewHong"), QStringLiteral("ru:OK"));
        QCOMPARE(labelOf(&reset, "Cancel"), QStringLiteral("ru:Cancel"));
        // New button texts keep the Return key on the confirmation buttons.
        QCOMPARE(warning.findChild<QToolButton *>("NewHong")->shortcut(), QKeySequence(Qt::Key_Return));
        QCOMPARE(reset.findChild<QToolButton *>("OK")->shortcut(), QKeySequence(Qt::Key_Return));
    }

    void offlineTextByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        // Kinds 0 and 1 each pick their own catalogue key.
        QTest::newRow("device silent") << 0 << "en:DialogOffline";
        QTest::newRow("refill timed out") << 1 << "en:TimeOut";
        // Any other kind leaves the text built into the form, leading blanks included.
        QTest::newRow("other kinds keep the form text") << 7 << "   The mouse is offline. Please move first";
    }

    void offlineTextByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        offlineNoticeKind = kind;
        MouseOffLine offline;
        QCOMPARE(labelOf(&offline), label);
    }

    void missingKeysGiveEmptyTexts()
    {
        // A single empty language, so every key lookup misses.
        languageTables.clear();
        appendLanguage(languageTables);
        languageIndex = 2; // past the loaded languages: language 0 is read
        LessThree debounce;
        // A missing key gives an empty string, not the key name or a marker.
        QCOMPARE(labelOf(&debounce), QString());
        QCOMPARE(labelOf(&debounce, "NewHong"), QString());
    }

    void offlineNoticeClosesWhenTheMouseAnswers()
    {
        MouseOffLine offline;
        bool timedOut = false;
        // A zero timer fires only after exec() has started its event loop, so the signal arrives
        // while the notice is running modally.
        QTimer::singleShot(0, [] { emit PostMsg::instance()->SigCloseOffOnline(); });
        QTimer guard;
        guard.setSingleShot(true);
        // The guard ends exec() after ten seconds if the signal did not close the notice, so a
        // failure cannot hang the run; timedOut tells the two endings apart.
        connect(&guard, &QTimer::timeout, &offline, [&] {
            timedOut = true;
            offline.reject();
        });
        guard.start(10000);
        offline.exec();
        QVERIFY(!timedOut);
        QVERIFY(!offline.isVisible());
        // With no notice open the signal does nothing.
        emit PostMsg::instance()->SigCloseOffOnline();
    }

    // The notice of a finished cut change tells of something done, not of
    // the link: the mouse answering does not close it, the user does.
    void cutFinishedClosesOnlyByTheUser_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "NewHong";
        QTest::newRow("close button") << "CloseButton";
    }

    void cutFinishedClosesOnlyByTheUser()
    {
        QFETCH(QString, button);
        CutFinished finished;
        finished.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finished));
        // processEvents lets any queued reaction to the signal run before visibility is checked.
        emit PostMsg::instance()->SigCloseOffOnline();
        QCoreApplication::processEvents();
        QVERIFY(finished.isVisible());
        // Either the OK button or the close button must hide the notice.
        QTest::mouseClick(finished.findChild<QToolButton *>(button), Qt::LeftButton);
        QVERIFY(!finished.isVisible());
    }

    void resetAnswerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("languageChange");
        // Columns: the key, its modifiers, whether the notice closes, what accepted must be
        // afterwards, and whether a language change happens first.
        QTest::newRow("Return is OK") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true << false;
        // Keypad Enter is a different key from Return and leaves the notice open.
        QTest::newRow("keypad Enter does nothing")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << false << false;
        QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << false << false;
        // After the buttons are retexted, Return must still reach OK.
        QTest::newRow("Return after a language change")
            << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true << true;
    }

    void resetAnswerKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        QFETCH(bool, accepted);
        QFETCH(bool, languageChange);
        ContainReset reset;
        if (languageChange)
            emit PostMsg::instance()->SigAllLanguage(1);
        reset.show();
        reset.activateWindow();
        // Key clicks go to the active window, so the test waits for activation before pressing.
        QVERIFY(QTest::qWaitForWindowActive(&reset));
        QTest::keyClick(&reset, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (closes) {
            // The button's animated click closes the notice a little later, so the check polls.
            QTRY_VERIFY(!reset.isVisible());
        } else {
            QTest::qWait(300); // longer than the button's animated click
            QVERIFY(reset.isVisible());
        }
        // accepted is true after OK or Return and false after Escape, Cancel or the close button.
        QCOMPARE(reset.accepted, accepted);
    }

    void resetButtons()
    {
        ContainReset ok;
        ok.show();
        QTest::mouseClick(ok.findChild<QToolButton *>("OK"), Qt::LeftButton);
        QVERIFY(ok.accepted);
        QVERIFY(!ok.isVisible());

        ContainReset cancel;
        // Starting at true shows that Cancel sets it to false rather than leaving a default
        // untouched.
        cancel.accepted = true;
        cancel.show();
        QTest::mouseClick(cancel.findChild<QToolButton *>("Cancel"), Qt::LeftButton);
        QVERIFY(!cancel.accepted);

        ContainReset closed;
        closed.accepted = true;
        closed.show();
        QTest::mouseClick(closed.findChild<QToolButton *>("CloseButton"), Qt::LeftButton);
        QVERIFY(!closed.accepted);
        QVERIFY(!closed.isVisible());
    }

    void fontsFollowTheScreen_data()
    {
        QTest::addColumn<qreal>("dpi");
        QTest::addColumn<qreal>("label");
        QTest::addColumn<qreal>("lessThreeLabel");
        // Sizes scale by 96/dpi from 11 and 9 at 96 dpi: at 120 dpi 11*96/120 = 8.8 and 9*96/120 =
        // 7.2; at 144 dpi 9*96/144 = 6.
        QTest::newRow("96 dpi") << qreal(96) << qreal(11) << qreal(9);
        QTest::newRow("120 dpi") << qreal(120) << qreal(8.8) << qreal(7.2);
        QTest::newRow("144 dpi") << qreal(144) << qreal(11 * 96.0 / 144) << qreal(6);
    }

    void fontsFollowTheScreen()
    {
        QFETCH(qreal, dpi);
        QFETCH(qreal, label);
        QFETCH(qreal, lessThreeLabel);
        fakeScreen.dpi = dpi;
        // Compares within 0.01 point, because the divisions give inexact values such as 7.33.
        const auto near = [](qreal a, qreal b) { return qAbs(a - b) < 0.01; };
        UpDateWarning warning;
        QVERIFY(near(warning.findChild<QLabel *>("label")->font().pointSizeF(), label));
        QVERIFY(near(warning.findChild<QToolButton *>("NewHong")->font().pointSizeF(), label));
        LessThree debounce;
        QVERIFY(near(debounce.findChild<QLabel *>("label")->font().pointSizeF(), lessThreeLabel));
    }

    void noticesAreFramelessDialogs()
    {
        MouseOffLine offline;
        QVERIFY(offline.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(offline.isWindow());
        QCOMPARE(offline.windowTitle(), QStringLiteral("Dialog"));
        CutFinished finished;
        // The two notices share the same window flags and size.
        QCOMPARE(finished.windowFlags(), offline.windowFlags());
        QCOMPARE(finished.size(), offline.size());
        QCOMPARE(finished.windowTitle(), QStringLiteral("Dialog"));
    }

    // ---- the already-running notice reads its own language file ----

    void alreadyRunningReadsTheStoredLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("label");
        // An empty stored value reads English, and so does "3", which lies past the three
        // languages.
        QTest::newRow("absent") << QString() << "en running";
        QTest::newRow("Chinese") << "1"
                                 << "zh running";
        QTest::newRow("Russian") << "2"
                                 << "ru running";
        QTest::newRow("past the languages shows English") << "3"
                                                          << "en running";
    }

    void alreadyRunningReadsTheStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        QTemporaryDir dir;
        // Only en.json holds common.OK, so only an English notice replaces the built-in button
        // text; the Chinese and Russian rows keep it.
        writeFile(dir.path() + "/en.json", J("{'mouse':{'home':{'OnRun':'en running'},'common':{'OK':'en ok'}}}"));
        writeFile(dir.path() + "/zh-CN.json", J("{'mouse':{'home':{'OnRun':'zh running'}}}"));
        writeFile(dir.path() + "/ru.json", J("{'mouse':{'home':{'OnRun':'ru running'}}}"));
        // Set before construction, because the constructor reads the file; cleared right after so
        // later tests see the default folder.
        ExeIsRun::setLanguageFolder(dir.path());
        MacroIni::instance()->setValue("Language", "Language", stored);
        languageIndex = 1; // the notice does not use the process-wide index
        ExeIsRun notice;
        ExeIsRun::setLanguageFolder(QString());
        QCOMPARE(notice.labelText(), label);
        // English, from an empty value or "3", shows "en ok"; the other languages keep the
        // built-in button text.
        QCOMPARE(notice.buttonText(),
                 stored.isEmpty() || stored == "3" ? QStringLiteral("en ok") : QString::fromUtf8("确定"));
    }

    void alreadyRunningWalker_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("used") << J("{'mouse':{'home':{'OnRun':'running'}}}") << "running";
        QTest::newRow("keyboard part ignored") << J("{'keyboard':{'home':{'OnRun':'kb'}}}") << "Confirm Delete";
        QTest::newRow("other section ignored") << J("{'mouse':{'common':{'OnRun':'x'}}}") << "Confirm Delete";
        QTest::newRow("empty text ignored") << J("{'mouse':{'home':{'OnRun':''}}}") << "Confirm Delete";
        // "keyboard" sorts before "mouse", so a later mouse part wins.
        QTest::newRow("sorted parts") << J("{'mouse':{'home':{'OnRun':'m'}},'keyboard':{'home':{'OnRun':'k'}}}") << "m";
        QTest::newRow("invalid JSON") << QByteArray("{'mouse':") << "Confirm Delete";
    }

    void alreadyRunningWalker()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QTemporaryDir dir;
        // The folder does not exist, so the notice keeps its built-in label and button text.
        ExeIsRun::setLanguageFolder(dir.path() + "/none"); // the constructor reads nothing
        ExeIsRun notice;
        ExeIsRun::setLanguageFolder(QString());
        QCOMPARE(notice.labelText(), QStringLiteral("Confirm Delete"));
        QCOMPARE(notice.buttonText(), QString::fromUtf8("确定"));
        writeFile(dir.path() + "/fixture.json", json);
        // Only a non-empty mouse.home.OnRun replaces the label; other parts, other sections, empty
        // texts and invalid JSON leave "Confirm Delete".
        notice.readLanguageFile(dir.path() + "/fixture.json");
        QCOMPARE(notice.labelText(), label);
    }

    void alreadyRunningShownBeforeTheCatalogue_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Chinese") << 1;
        QTest::newRow("Russian") << 2;
    }

    // A second start shows the notice before anything has loaded the
    // catalogue: the texts it read from its language file show without a
    // warning, and a text it did not read still warns.
    void alreadyRunningShownBeforeTheCatalogue()
    {
        QFETCH(int, language);
        // An empty catalogue stands in for a second start, before the program has loaded any
        // texts.
        languageTables.clear();
        MacroIni::instance()->setValue("Language", "Language", QString::number(language));
        LanguageTables file;
        // A private table filled from the same file the notice reads, used only to learn the
        // expected texts.
        appendLanguage(file);
        QVERIFY(CatalogueReader(file, 0).parseFile(ExeIsRun::languageFilePath(language)));
        // Reads language 0 of that private table, the only language appended to it.
        const auto fileText = [&file](const char *section, const char *key) {
            return file.mouseSections.value(QLatin1String(section)).value(0).value(QLatin1String(key));
        };

        velmoraxtest::NoticeWarningCapture capture;
        ExeIsRun notice;
        // Keeps an empty expected text from letting the comparisons below pass trivially.
        QVERIFY(!fileText("home", "OnRun").isEmpty());
        QCOMPARE(notice.labelText(), fileText("home", "OnRun"));
        QCOMPARE(notice.buttonText(), fileText("common", "OK"));
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        // Lets the first paint run so any warning it raises is captured.
        QCoreApplication::processEvents();
        notice.showStopRecordFirst();
        QCOMPARE(notice.labelText(), fileText("macro", "DialogStopRecordFirst"));
        // Repaints so the macro text is painted too; it was read from the same file, so it must
        // not warn.
        notice.findChild<QLabel *>(QStringLiteral("label"))->repaint();
        QVERIFY2(capture.warnings.isEmpty(), qPrintable(capture.warnings.join('\n')));

        // A text not taken from the file must raise exactly one warning, and that warning must
        // name it.
        notice.findChild<QLabel *>(QStringLiteral("label"))->setText(QStringLiteral("A text nobody read"));
        notice.findChild<QLabel *>(QStringLiteral("label"))->repaint();
        QCOMPARE(capture.warnings.size(), 1);
        QVERIFY(capture.warnings.first().contains(QLatin1String("A text nobody read")));
    }

    void macroPageMessages()
    {
        QTemporaryDir dir;
        ExeIsRun::setLanguageFolder(dir.path() + "/none");
        ExeIsRun empty;
        ExeIsRun::setLanguageFolder(QString());
        empty.showSelectMacroFirst();
        QCOMPARE(empty.labelText(), QString()); // no text in the file empties the label

        writeFile(dir.path() + "/m.json",
                  J("{'mouse':{'macro':{'DialogSelectMacroFirst':'select','DialogStopRecordFirst':'stop'}}}"));
        empty.readLanguageFile(dir.path() + "/m.json");
        empty.showSelectMacroFirst();
        QCOMPARE(empty.labelText(), QStringLiteral("select"));
        empty.showStopRecordFirst();
        QCOMPARE(empty.labelText(), QStringLiteral("stop"));
        // Index 3 has no language file, so the path is empty; index 1 maps to zh-CN.json in the
        // Language folder.
        QCOMPARE(ExeIsRun::languageFilePath(3), QString());
        QVERIFY(ExeIsRun::languageFilePath(1).endsWith("/Language/zh-CN.json"));
    }
};

VELMORAX_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
