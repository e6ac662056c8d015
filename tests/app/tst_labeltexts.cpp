// Every label of every page and dialog that shows a text of the catalogue
// shows it whole and reads well, in every language: the rules the notices'
// own texts are measured by (tests/support/textfit.h), applied to what each
// window really shows after it took its language.

#include "app/postmsg.h"
#include "app/textcatalogue.h"
#include "device/list/dialogchange.h"
#include "device/list/match.h"
#include "pages/buttons/buttoninterface.h"
#include "pages/buttons/firekey.h"
#include "pages/buttons/groupkey.h"
#include "pages/device/advanced.h"
#include "pages/device/anglemove.h"
#include "pages/device/kfps20.h"
#include "pages/device/longmode.h"
#include "pages/device/previer.h"
#include "pages/lighting/lamplight.h"
#include "pages/lighting/ledinfo.h"
#include "pages/lighting/lightmodeset.h"
#include "pages/macro/adddelaytime.h"
#include "pages/macro/addkey.h"
#include "pages/macro/macro.h"
#include "pages/macro/questiondialog.h"
#include "pages/sensor/sensor.h"
#include "pages/settings/formsetting.h"
#include "pages/settings/inputpica.h"
#include "pages/settings/inputpicb.h"
#include "pages/settings/progress.h"
#include "pages/settings/updaterepair.h"
#include "platform/desktop/fonts.h"
#include "support/grab.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSet>
#include <QTextEdit>
#include <QtMath>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Window
{
    const char *name;
    std::function<QWidget *()> make;
    // Brings the window, in its language, to the state that shows the
    // texts measured (none: as built).
    std::function<void(QWidget *)> prepare;
};

template <class T>
Window window(const char *name, std::function<void(T *)> prepare = nullptr)
{
    return {name, [] { return new T; },
            [prepare](QWidget *w) {
                if (prepare)
                    prepare(static_cast<T *>(w));
            }};
}

// The pairing dialog's instructions, shown while a mouse can be paired.
void showPairingTips(Match *dialog)
{
    dialog->findChild<QWidget *>(QStringLiteral("label"))->hide();
    dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"))->show();
}

// The pages and dialogs that show catalogue texts in labels (the notices
// are measured by their own lists of texts).
const QList<Window> &windows()
{
    static const QList<Window> all = {
        window<DialogChange>("list page"),
        window<Match>("pairing dialog"),
        window<Match>("pairing dialog, instructions", showPairingTips),
        window<PreVier>("summary page"),
        window<Buttoninterface>("button page"),
        window<FireKey>("fire-key dialog"),
        window<GroupKey>("key-combination dialog"),
        window<Sensor>("sensor page"),
        window<Macro>("macro page"),
        window<addKey>("key dialog"),
        window<AddDelayTime>("delay dialog"),
        window<QuestionDialog>("new-macro dialog", [](QuestionDialog *d) { d->setPrompt(false); }),
        window<QuestionDialog>("rename dialog", [](QuestionDialog *d) { d->setPrompt(true); }),
        window<LampLight>("lighting page"),
        window<LedInfo>("LED-information dialog"),
        window<LightModeSet>("lighting-mode dialog"),
        window<Advanced>("advanced page"),
        window<AngleMove>("angle page"),
        window<KFPS20>("frame-rate page"),
        window<LongMode>("long-range page"),
        window<FormSetting>("settings page"),
        window<UpDateRepair>("update dialog"),
        window<Progress>("progress dialog"),
        window<InputPicA>("screen-information dialog A"),
        window<InputPicB>("screen-information dialog B"),
    };
    return all;
}

void collectStrings(const QJsonValue &value, QSet<QString> *out)
{
    if (value.isString())
        *out << value.toString();
    else if (value.isArray())
        for (const QJsonValue &item : value.toArray())
            collectStrings(item, out);
    else if (value.isObject())
        for (const QJsonValue &item : value.toObject())
            collectStrings(item, out);
}

// Every text of one language file.
QSet<QString> catalogueTexts(int language)
{
    const QString name = languageFileNames().value(language);
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Language/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> texts;
    collectStrings(QJsonDocument::fromJson(file.readAll()).object(), &texts);
    texts.remove(QString());
    return texts;
}

// What is wrong with `text` in `label`, empty when nothing is. Every line
// fits the label's width and the letters of all lines its height: a label
// drawn as tall as its text may lose the font's leading, never a part of a
// letter. The lines read as the notices' texts must.
QString labelProblem(const QLabel *label, const QString &text)
{
    const QStringList shown = textfit::lines(label, text);
    const QFontMetrics metrics = label->fontMetrics();
    const QRect room = label->contentsRect();
    const QString where = QStringLiteral("\"%1\" in %2x%3: ").arg(text).arg(room.width()).arg(room.height());
    for (const QString &line : shown)
        if (metrics.horizontalAdvance(line.trimmed()) > room.width())
            return where + QStringLiteral("a line is cut: ") + line;
    // From the top of the first line's letters to the bottom of the last
    // line's; a pixel more is the edge of a letter's smoothing.
    const int firstInk = metrics.tightBoundingRect(shown.first()).top();
    const int ink =
        (shown.size() - 1) * metrics.lineSpacing() + metrics.tightBoundingRect(shown.last()).bottom() - firstInk;
    if (ink > room.height() + 1)
        return where + QStringLiteral("letters need %1 px high (%2 lines)").arg(ink).arg(shown.size());
    // A caption of two words in two lines is balanced, not a lone word; its
    // words stay whole all the same.
    const bool twoWords = shown.size() == 2 && !shown.first().trimmed().contains(QLatin1Char(' '));
    const QString reading = twoWords ? textfit::chineseWordBroken(shown) : textfit::readingProblem(shown);
    return reading.isEmpty() ? QString() : where + reading;
}

} // namespace

class TestLabelTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The stand-in fonts the program installs at start-up.
        fonts::installSubstitutions();
        loadTextCatalogue();
    }
    void cleanup() { languageIndex = 0; }

    void labelsShowTheirTextsWhole_data();
    void labelsShowTheirTextsWhole();
    void rulesSeeBrokenTexts_data();
    void rulesSeeBrokenTexts();
    void chineseLinesEndBetweenWords_data();
    void chineseLinesEndBetweenWords();
};

void TestLabelTexts::labelsShowTheirTextsWhole_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("language");
    for (int w = 0; w < windows().size(); ++w)
        for (int language : {0, 1, 2})
            QTest::addRow("%s, language %d", windows().at(w).name, language) << w << language;
}

void TestLabelTexts::labelsShowTheirTextsWhole()
{
    QFETCH(int, window);
    QFETCH(int, language);
    const QSet<QString> texts = catalogueTexts(language);
    QVERIFY(texts.size() > 100);

    languageIndex = language;
    const std::unique_ptr<QWidget> shown(windows().at(window).make());
    emit PostMsg::instance()->SigAllLanguage(language);
    windows().at(window).prepare(shown.get());
    // Laid out as on screen: a label in a layout gets its size on the show.
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    QStringList problems;
    for (const QLabel *label : shown->findChildren<QLabel *>()) {
        // A label the window keeps hidden, or that the form placed outside
        // its parent, shows nothing.
        if (!label->isVisibleTo(shown.get()) || !label->parentWidget()->rect().intersects(label->geometry()))
            continue;
        const QString text = label->text();
        // Numbers alone (the button page's button numbers) are no words.
        if (!texts.contains(text) || !text.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
            continue;
        const QString problem = labelProblem(label, text);
        if (!problem.isEmpty())
            problems << (label->parentWidget() ? label->parentWidget()->objectName() + QLatin1Char('/') : QString())
                            + label->objectName() + QStringLiteral(": ") + problem;
    }
    grab::saveGrab(shown.get(), QString::fromUtf8(QTest::currentDataTag()));
    // A read-only text box shows its text as a word-wrapping label of its
    // page's width would.
    for (const QTextEdit *box : shown->findChildren<QTextEdit *>()) {
        const QString text = box->toPlainText();
        if (!box->isVisibleTo(shown.get()) || !texts.contains(text))
            continue;
        QLabel stand;
        stand.setFont(box->font());
        stand.setWordWrap(true);
        stand.setContentsMargins(0, 0, 0, 0);
        const int margin = qCeil(box->document()->documentMargin());
        stand.resize(box->viewport()->size() - QSize(2 * margin, 2 * margin));
        const QString problem = labelProblem(&stand, text);
        if (!problem.isEmpty())
            problems << box->objectName() + QStringLiteral(": ") + problem;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLabelTexts::rulesSeeBrokenTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("broken");
    // A number torn from the unit after it, in each script.
    QTest::newRow("Chinese minutes") << QString::fromUtf8("单个延时最长约 35 分钟") << 0 << true;
    QTest::newRow("Russian seconds") << QString::fromUtf8("держите кнопки 3 секунды") << 0 << true;
    QTest::newRow("English ms") << QStringLiteral("at most 2097151 ms") << 0 << true;
    QTest::newRow("joined by a no-break space") << QString::fromUtf8("держите кнопки 3\u00a0секунды") << 0 << false;
    QTest::newRow("number at the end of a line") << QStringLiteral("Count 3") << 1 << false;
}

// The rules themselves find what was seen broken: the label is made just
// narrow enough that the line breaks right after the number.
void TestLabelTexts::rulesSeeBrokenTexts()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, broken);
    QLabel label;
    label.setWordWrap(true);
    label.setContentsMargins(0, 0, 0, 0);
    QString upToNumber = text;
    upToNumber.chop(text.size() - text.lastIndexOf(QRegularExpression(QStringLiteral("\\d"))) - 1);
    const int room = width ? 400 : label.fontMetrics().horizontalAdvance(upToNumber + QLatin1Char(' ')) + 1;
    label.resize(room, 400);
    const QStringList lines = textfit::lines(&label, text);
    QCOMPARE(textfit::numberTornFromUnit(lines).isEmpty(), !broken);
}

void TestLabelTexts::chineseLinesEndBetweenWords_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("broken");
    const auto row = [](const char *name, const char *first, const char *second, bool broken) {
        QTest::newRow(name) << QString::fromUtf8(first) << QString::fromUtf8(second) << broken;
    };
    // Lines as they were seen laid out, and as they are meant to be.
    row("inside a word", "程序未能保存此选项。您登录系统时，程", "序不会自动启动。", true);
    row("after a comma", "程序未能保存此选项。您登录系统时，", "程序不会自动启动。", false);
    row("inside the last two of three", "鼠标不在", "线时，", true);
    row("a word torn from what it points at", "本次运行使用此", "语言，", true);
    row("between two known words", "本次运行使用", "此语言，", false);
    row("after Latin words", "Win 请勾选方框，不", "要输入。", true);
    row("at a blank", "毫秒（约 ", "35 分钟），", false);
    // A word joiner is no character of the word it holds together.
    row("inside a joined unit", "约 35 分\u2060", "钟），", true);
    row("before a joined word", "按键设置", "现\u2060已完成。", false);
    // Words nobody has read at a break are not taken on trust.
    row("unknown words", "甲乙丙", "丁戊。", true);
}

// The rule for Chinese line breaks finds what was seen broken, and lets the
// breaks between words pass.
void TestLabelTexts::chineseLinesEndBetweenWords()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, broken);
    const QString problem = textfit::chineseWordBroken({first, second});
    QVERIFY2(problem.isEmpty() != broken, qPrintable(problem));
    QCOMPARE(textfit::readingProblem({first, second}).isEmpty(), !broken);
}

VELMORAX_TEST_MAIN(TestLabelTexts)
#include "tst_labeltexts.moc"
