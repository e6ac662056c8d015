// The look module: theme colours and their one fallback, style sheets that
// Qt can parse, and sheets that wait for their widget's first show.

#include "app/widgets/look.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Messages containing "Could not parse" that arrive while the handler is installed; each test that
// checks the list clears it just before setting a sheet, so only that sheet's complaints remain.
QStringList parseWarnings;
// The handler that was in place before initTestCase, kept so every message still reaches it and so
// cleanupTestCase can put it back.
QtMessageHandler previousHandler = nullptr;

// Records Qt's parse complaints and then passes every message, recorded or not, on to the earlier
// handler, so normal output is unchanged; it relies on initTestCase having stored previousHandler
// first.
void recordParseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Could not parse")))
        parseWarnings << message;
    previousHandler(type, context, message);
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    // Installed once for the whole test case, so warnings raised while any widget polishes or
    // paints its sheet are seen.
    void initTestCase() { previousHandler = qInstallMessageHandler(recordParseWarnings); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Each row pairs the text items of a theme entry with the expected colour; any row that cannot
    // give three numbers expects the Label role's fallback, e.g. {"1", "green", "3"} falls back as
    // a whole rather than reading green as zero.
    void colourFromList_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QColor>("expected");
        const QColor fallback = look::fallbackColor(look::Role::Label);
        QTest::newRow("three numbers") << QStringList{"200", "210", "220"} << QColor(200, 210, 220);
        QTest::newRow("blanks around numbers") << QStringList{" 1", "2 ", " 3 "} << QColor(1, 2, 3);
        QTest::newRow("extra items ignored") << QStringList{"1", "2", "3", "4"} << QColor(1, 2, 3);
        // Each number is clamped to 0..255 on its own: -5 becomes 0, 300 becomes 255, and 128
        // stays.
        QTest::newRow("out of range clamped") << QStringList{"-5", "300", "128"} << QColor(0, 255, 128);
        QTest::newRow("missing key") << QStringList{} << fallback;
        QTest::newRow("short list") << QStringList{"1", "2"} << fallback;
        QTest::newRow("not a number") << QStringList{"1", "green", "3"} << fallback;
        QTest::newRow("empty item") << QStringList{"1", "", "3"} << fallback;
    }

    void colourFromList()
    {
        QFETCH(QStringList, items);
        QFETCH(QColor, expected);
        // Both the colour and its text form are checked so the two stay in step:
        // QColor(200,210,220) must print as "rgb(200,210,220)" with no spaces.
        const QColor colour = look::colorFromList(items, look::Role::Label);
        QCOMPARE(colour, expected);
        QCOMPARE(look::rgb(colour),
                 QStringLiteral("rgb(%1,%2,%3)").arg(expected.red()).arg(expected.green()).arg(expected.blue()));
    }

    void everyRoleHasOneReadableFallback()
    {
        // The fallback is the shipped theme: light text on the dark pages,
        // never black on black or white on white.
        const QColor label = look::fallbackColor(look::Role::Label);
        const QColor comboBack = look::fallbackColor(look::Role::ComboBackground);
        // Light text above 150 and a dark combo background below 80 keep a wide gap between the
        // two, whatever exact values the theme ships.
        QVERIFY(label.lightness() > 150);
        QVERIFY(comboBack.lightness() < 80);
        QVERIFY(look::fallbackColor(look::Role::ComboText).lightness() > 150);
        const QRegularExpression valid(QStringLiteral("^rgb\\(\\d{1,3},\\d{1,3},\\d{1,3}\\)$"));
        // For each of the eight listed roles: a non-empty key, an empty item list giving exactly
        // the fallback, and rgb() text that is well formed and equal to rgbNumbers wrapped in
        // "rgb(" and ")".
        for (look::Role role :
             {look::Role::Label, look::Role::Button, look::Role::ComboText, look::Role::ComboSelect,
              look::Role::ComboBackground, look::Role::Slider, look::Role::LineEdit, look::Role::LineEditSecond}) {
            QVERIFY(!look::roleKey(role).isEmpty());
            QCOMPARE(look::colorFromList({}, role), look::fallbackColor(role));
            QVERIFY2(valid.match(look::rgb(role)).hasMatch(), qPrintable(look::rgb(role)));
            QCOMPARE(QStringLiteral("rgb(") + look::rgbNumbers(role) + QLatin1Char(')'), look::rgb(role));
        }
    }

    void buttonImagesFollowTheGeneratorsNames()
    {
        // The flags choose which extra images exist, each adding its suffix to the base name; a
        // flag left out leaves that field empty, as the Min case shows.
        const look::Images all = look::buttonImages(QStringLiteral("Close"), look::Hover | look::Click | look::Checked);
        QCOMPARE(all.normal, QStringLiteral("Close.png"));
        QCOMPARE(all.hover, QStringLiteral("CloseHover.png"));
        QCOMPARE(all.pressed, QStringLiteral("CloseClick.png"));
        QCOMPARE(all.checked, QStringLiteral("CloseChecked.png"));
        const look::Images hoverOnly = look::buttonImages(QStringLiteral("Min"), look::Hover);
        QVERIFY(hoverOnly.pressed.isEmpty() && hoverOnly.checked.isEmpty());

        // The base rule carries the border, centring and no-repeat settings, while the state rules
        // set only background-image, so they inherit the rest.
        const QString sheet = look::imageSheet(QStringLiteral("QToolButton"), QStringLiteral("/p/"), all);
        QVERIFY(sheet.contains(QStringLiteral("QToolButton{border:0px;background-position:center;"
                                              "background-repeat:no-repeat;background-image: url(/p/Close.png);}")));
        QVERIFY(sheet.contains(QStringLiteral("QToolButton:hover{background-image: url(/p/CloseHover.png);}")));
        QVERIFY(sheet.contains(QStringLiteral("QToolButton:pressed{background-image: url(/p/CloseClick.png);}")));
        // Checked comes last, so a checked page button keeps its image under the mouse.
        QVERIFY(sheet.endsWith(QStringLiteral("QToolButton:checked{background-image: url(/p/CloseChecked.png);}")));
        // With Fit::Stretch the image goes into border-image instead of background-image, and a
        // colour given as text is appended as color:, here rgb(1,2,3).
        QVERIFY(
            look::imageSheet(QStringLiteral("#Title"), QStringLiteral("/p/"), {QStringLiteral("Title.png")},
                             look::Fit::Stretch, look::rgb(QColor(1, 2, 3)))
                .startsWith(QStringLiteral("#Title{border:0px;border-image: url(/p/Title.png);color: rgb(1,2,3);")));
    }

    // Each row names the widget type to build and a sheet from one of the look builders, all
    // pointing at the real Dialog picture folder so the url() paths resolve.
    void sheetsParse_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        const QString dir = look::pictureDir(QStringLiteral("Dialog"));
        QTest::newRow("label colour") << "QLabel" << look::colorSheet(QStringLiteral("QLabel"));
        QTest::newRow("image button") << "QToolButton"
                                      << look::imageSheet(
                                             QStringLiteral("QToolButton"), dir,
                                             {QStringLiteral("Close.png"), QStringLiteral("CloseHover.png"),
                                              QStringLiteral("CloseClick.png"), QStringLiteral("HomeChecked.png")},
                                             look::Fit::Centre, look::rgb(look::Role::Button),
                                             QStringLiteral("padding-left:0px;"));
        QTest::newRow("stretched frame") << "QFrame"
                                         << look::imageSheet(QStringLiteral("#frame"), dir,
                                                             {QStringLiteral("BackGround.png")}, look::Fit::Stretch);
        QTest::newRow("check box") << "QCheckBox"
                                   << look::checkBoxSheet(dir, QStringLiteral("On.png"), QStringLiteral("Off.png"));
        QTest::newRow("combo box") << "QComboBox" << look::comboSheet(dir);
        QTest::newRow("combo list") << "QLabel" << look::comboListSheet();
        QTest::newRow("slider") << "QSlider"
                                << look::sliderSheet(dir, QStringLiteral("Handle.png"), look::Role::Slider, 1);
        QTest::newRow("tab pane") << "QTabWidget" << look::transparentTabSheet();
        QTest::newRow("stage button") << "QToolButton" << look::stageButtonSheet(dir, QStringLiteral("MinA.png"));
        QTest::newRow("stage swatch") << "QToolButton"
                                      << look::stageSwatchSheet(QStringLiteral("#frame"), dir,
                                                                QStringLiteral("MaxB.png"), QStringLiteral("12,34,56"));
        // The builder is called without the colour numbers argument; the resulting sheet must
        // still parse.
        QTest::newRow("unread stage swatch")
            << "QToolButton" << look::stageSwatchSheet(QStringLiteral("QToolButton"), dir, QStringLiteral("MinB.png"));
    }

    void sheetsParse()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        // The widget is a child of a plain top window, so showing the top exposes and polishes it.
        QWidget top;
        QWidget *widget = nullptr;
        if (kind == "QLabel")
            widget = new QLabel(QStringLiteral("text"), &top);
        else if (kind == "QToolButton")
            widget = new QToolButton(&top);
        else if (kind == "QFrame")
            widget = new QFrame(&top);
        else if (kind == "QCheckBox")
            widget = new QCheckBox(&top);
        else if (kind == "QComboBox")
            widget = new QComboBox(&top);
        else if (kind == "QSlider")
            widget = new QSlider(Qt::Horizontal, &top);
        else
            widget = new QTabWidget(&top);
        // Named "frame" so the "#frame" selectors of the stretched frame and stage swatch rows
        // match it; the other rows ignore the name.
        widget->setObjectName(QStringLiteral("frame"));
        // Cleared right before setSheet so warnings from earlier rows do not count against this
        // one.
        parseWarnings.clear();
        look::setSheet(widget, sheet);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // Read only after the window is exposed, because setSheet may hold a sheet back until its
        // widget is first shown.
        QCOMPARE(widget->styleSheet(), sheet);
        top.grab(); // paints every rule once
        QVERIFY2(parseWarnings.isEmpty(), qPrintable(parseWarnings.join('\n')));
        // Qt drops a declaration it cannot read without a word: check the
        // colours and the braces by hand.
        QCOMPARE(sheet.count(QLatin1Char('{')), sheet.count(QLatin1Char('}')));
        // Finds every rgb(...) in the sheet whatever is inside the brackets, then demands three
        // plain numbers of one to three digits with no spaces, so a colour such as rgb(,2,3) is
        // caught even though Qt stays silent about it.
        const QRegularExpression anyRgb(QStringLiteral("rgb\\([^)]*\\)"));
        const QRegularExpression validRgb(QStringLiteral("^rgb\\(\\d{1,3},\\d{1,3},\\d{1,3}\\)$"));
        for (auto it = anyRgb.globalMatch(sheet); it.hasNext();) {
            const QString colour = it.next().captured();
            QVERIFY2(validRgb.match(colour).hasMatch(), qPrintable(colour));
        }
        // For a plain colour sheet on a label, the applied colour must show in the palette's
        // WindowText and equal the theme's Label colour.
        if (kind == "QLabel" && sheet.startsWith(QLatin1String("QLabel{color:")))
            QCOMPARE(widget->palette().color(QPalette::WindowText), look::color(look::Role::Label));
    }

    void sheetWaitsForTheFirstShow()
    {
        // A page that is not current in its stack: its images are not
        // needed until the page is opened.
        QWidget window;
        auto *stack = new QStackedWidget(&window);
        auto *shown = new QWidget;
        auto *later = new QWidget;
        stack->addWidget(shown);
        stack->addWidget(later);
        auto *onShown = new QLabel(shown);
        auto *onLater = new QLabel(later);
        // Two different sheets for one label show that a second setSheet before the first show
        // replaces the pending one.
        const QString first = look::colorSheet(QStringLiteral("QLabel"));
        const QString second = look::imageSheet(QStringLiteral("QLabel"), look::pictureDir(QStringLiteral("Dialog")),
                                                {QStringLiteral("Close.png")});
        look::setSheet(onShown, first);
        look::setSheet(onLater, first);
        look::setSheet(onLater, second); // the last one set wins
        // Before the window shows nothing is applied, yet sheetOf already returns the sheet
        // waiting for the widget.
        QVERIFY(onShown->styleSheet().isEmpty());
        QCOMPARE(look::sheetOf(onShown), first);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(onShown->styleSheet(), first);
        // The second page is not current, so it stays hidden and its sheet keeps waiting even
        // though the window is shown.
        QVERIFY(onLater->styleSheet().isEmpty());
        QCOMPARE(look::sheetOf(onLater), second);

        // Making the page current shows it, and the pending sheet is applied at once, with no turn
        // of the event loop before the check.
        stack->setCurrentWidget(later);
        QCOMPARE(onLater->styleSheet(), second);
        QCOMPARE(look::sheetOf(onLater), second);

        // A visible widget takes a new sheet at once.
        look::setSheet(onLater, first);
        QCOMPARE(onLater->styleSheet(), first);
        look::setSheet(nullptr, first); // nothing to do, no crash
        QCOMPARE(look::sheetOf(nullptr), QString());
    }

    void pictureDirEndsInTheFolder()
    {
        // The returned folder ends with a slash, so callers append file names directly, as dir +
        // "BackGround.png" does below.
        const QString dir = look::pictureDir(QStringLiteral("Dialog"));
        QVERIFY(dir.endsWith(QStringLiteral("Dialog/")));
        QCOMPARE(look::pictureFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/Picture"));
        const QFileInfo named(dir + QStringLiteral("BackGround.png"));
        QVERIFY(named.exists());
        // Canonical paths compare equal even when the two spellings differ in separators, dot
        // segments or links.
        QCOMPARE(named.canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/Picture/Dialog/BackGround.png"))
                     .canonicalFilePath());
        // The notice pictures come from the WarningDialog folder.
        QCOMPARE(look::noticePictureDir(), look::pictureDir(QStringLiteral("WarningDialog")));
    }

    // The program may be installed in any folder; a sheet must still find
    // its pictures and parse.
    void picturesLoadFromAnyFolder_data()
    {
        // Each name holds characters that mean something inside a style sheet url() or, like %1,
        // to QString::arg.
        QTest::addColumn<QString>("folderName");
        QTest::newRow("percent") << "a%1b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("blank and bracket") << "Mouse tools) old";
        QTest::newRow("quote and semicolon") << "it's; here";
    }

    void picturesLoadFromAnyFolder()
    {
        QFETCH(QString, folderName);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // The picture folder sits under the odd name, as an install path would, and Test/Solid.png
        // inside it is an 8x8 image of one known colour.
        const QString folder = temp.path() + QLatin1Char('/') + folderName + QStringLiteral("/Picture");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Test")));
        const QColor green(10, 200, 30);
        QImage solid(8, 8, QImage::Format_RGB32);
        solid.fill(green);
        QVERIFY(solid.save(folder + QStringLiteral("/Test/Solid.png")));
        const QString before = look::pictureFolder();
        look::setPictureFolder(folder);
        // The guard restores the previous folder even if a later QVERIFY returns early, so other
        // tests keep the real pictures.
        const auto restore = qScopeGuard([&before] { look::setPictureFolder(before); });

        const QString dir = look::pictureDir(QStringLiteral("Test"));
        // Loading the pixmap straight from the path shows the file itself is readable, so any
        // failure below lies in the sheet.
        QVERIFY(!QPixmap(dir + QStringLiteral("Solid.png")).isNull());
        QWidget top;
        auto *frame = new QFrame(&top);
        frame->setObjectName(QStringLiteral("frame"));
        // 20x20, so pixel (10,10) lies well inside the stretched image.
        frame->resize(20, 20);
        const QString sheet =
            look::imageSheet(QStringLiteral("#frame"), dir, {QStringLiteral("Solid.png")}, look::Fit::Stretch);
        parseWarnings.clear();
        look::setSheet(frame, sheet);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        const QImage shot = frame->grab().toImage();
        QVERIFY2(parseWarnings.isEmpty(), qPrintable(parseWarnings.join('\n')));
        // The frame shows the image only if the sheet's url() reached the file, so the centre
        // pixel must be the exact fill colour.
        QCOMPARE(shot.pixelColor(10, 10), green);
    }

    // A value box of the summary: 71 pixels wide, 12 points.
    void fitTextShrinksOnlyWhatDoesNotFit()
    {
        // The label has the value box's 71x31 size; fitText must reduce the font only when the
        // text is wider than 71 pixels.
        QLabel label;
        label.resize(71, 31);
        QFont twelve = label.font();
        twelve.setPointSizeF(12);
        label.setFont(twelve);
        // Measures the current text in the current font, so it reflects whatever size fitText
        // chose.
        const auto width = [&label] { return QFontMetrics(label.font()).horizontalAdvance(label.text()); };

        label.setText(QStringLiteral("8000Hz"));
        look::fitText(&label);
        // "8000Hz" fits at 12 points, so the size is left alone.
        QCOMPARE(label.font().pointSizeF(), 12.0);

        label.setText(QStringLiteral("Профиль 1"));
        look::fitText(&label);
        // The Cyrillic text is too wide at 12 points; after fitText its width is 71 pixels or
        // less.
        QVERIFY2(width() <= 71, qPrintable(QString::number(width())));
        QVERIFY(label.font().pointSizeF() < 12.0);

        // A short text gets the form's size back.
        label.setText(QStringLiteral("1"));
        look::fitText(&label);
        // fitText starts from the form's size, not from the shrunk font the previous text left
        // behind.
        QCOMPARE(label.font().pointSizeF(), 12.0);

        // No smaller than two thirds, however long the text.
        label.setText(QString(60, QLatin1Char('W')));
        look::fitText(&label);
        // Two thirds of 12 is 8, so sixty W's stop at 8 points although they still overflow.
        QCOMPARE(label.font().pointSizeF(), 8.0);

        // A font set since (the screen's scaling) is the new starting size.
        QFont fourteen = label.font();
        fourteen.setPointSizeF(14);
        label.setFont(fourteen);
        label.setText(QStringLiteral("1"));
        look::fitText(&label);
        // The base is now 14, so the same short text stays at 14 instead of going back to 12.
        QCOMPARE(label.font().pointSizeF(), 14.0);
    }
};

VELMORAX_TEST_MAIN(TestLook)
#include "tst_look.moc"
