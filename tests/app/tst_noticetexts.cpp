// Every text a notice window can show, in every language, is shown whole in
// the widget it goes to and reads well: taken from each notice's own list of
// texts, so a text added to a notice is measured too (the tests fail on a
// notice showing a text it does not list).

#include "app/textcatalogue.h"
#include "app/widgets/exeisrun.h"
#include "app/widgets/notices.h"
#include "pages/macro/macronotices.h"
#include "pages/settings/inportfail.h"
#include "pages/settings/repair.h"
#include "pages/settings/updataparam.h"
#include "platform/desktop/fonts.h"
#include "support/grab.h"
#include "support/testmain.h"
#include "support/textfit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Notice
{
    const char *name;
    std::function<QDialog *()> make;
    const NoticeTexts &(*texts)();
};

template <class T>
Notice notice(const char *name)
{
    return {name, [] { return new T; }, &T::texts};
}

const QList<Notice> &notices()
{
    static const QList<Notice> all = {
        notice<QuestiondialogB>("QuestiondialogB"),
        notice<MouseOffLine>("MouseOffLine"),
        notice<CutFinished>("CutFinished"),
        notice<SlotChanged>("SlotChanged"),
        notice<ContainReset>("ContainReset"),
        notice<UpDateWarning>("UpDateWarning"),
        notice<LessThree>("LessThree"),
        notice<ExeIsRun>("ExeIsRun"),
        notice<SameMacro>("SameMacro"),
        notice<KeyNumberLimit>("KeyNumberLimit"),
        notice<DeleteConfirm>("DeleteConfirm"),
        notice<InportFail>("InportFail"),
        notice<RePair>("RePair"),
        notice<UpDataParam>("UpDataParam"),
    };
    return all;
}

} // namespace

class TestNoticeTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The stand-in fonts the program installs at start-up.
        fonts::installSubstitutions();
        loadTextCatalogue();
    }

    void textsFit_data();
    void textsFit();
    void unlistedTextsWarn();
};

void TestNoticeTexts::textsFit_data()
{
    QTest::addColumn<int>("notice");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("language");
    for (int n = 0; n < notices().size(); ++n) {
        const NoticeTexts &texts = notices().at(n).texts();
        for (int e = 0; e < texts.size(); ++e)
            for (int language : {0, 1, 2})
                QTest::addRow("%s %s %s, language %d", notices().at(n).name, texts.at(e).widget, texts.at(e).key,
                              language)
                    << n << e << language;
    }
}

void TestNoticeTexts::textsFit()
{
    QFETCH(int, notice);
    QFETCH(int, entry);
    QFETCH(int, language);
    languageIndex = language;
    const std::unique_ptr<QDialog> window(notices().at(notice).make());
    const NoticeText &listed = notices().at(notice).texts().at(entry);
    const QString text = listed.text(language);
    QVERIFY2(!text.isEmpty(), listed.key);
    QWidget *widget = window->findChild<QWidget *>(QLatin1String(listed.widget));
    QVERIFY2(widget, listed.widget);
    QString problem;
    if (auto *label = qobject_cast<QLabel *>(widget))
        problem = textfit::problem(label, text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        problem = textfit::misfit(button, text);
    else
        problem = QStringLiteral("neither a label nor a button");
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    grab::saveGrab(window.get(), QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestNoticeTexts::unlistedTextsWarn()
{
    languageIndex = 2;
    velmoraxtest::NoticeWarningCapture capture;
    const QStringList &captured = capture.warnings;

    UpDateWarning notice;
    notice.setTextOf("DialogPressKey");
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QCoreApplication::processEvents();
    QVERIFY2(captured.isEmpty(), qPrintable(captured.join('\n')));

    // A text set while the notice is open is checked when it is painted.
    notice.setText(QStringLiteral("A text nobody measured"));
    QTRY_COMPARE(captured.size(), 1);
    QVERIFY(captured.first().contains(QLatin1String("A text nobody measured")));

    // A key the notice does not list shows nothing.
    notice.setTextOf("NoSuchKey");
    QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("label"))->text(), QString());
    QCOMPARE(captured.size(), 2);
    QVERIFY(captured.last().contains(QLatin1String("NoSuchKey")));
}

VELMORAX_TEST_MAIN(TestNoticeTexts)
#include "tst_noticetexts.moc"
