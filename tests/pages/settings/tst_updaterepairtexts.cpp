// The update and repair dialog's texts fit their labels in every language:
// every text the dialog lists (the texts it can show) is shown whole in its
// label or button and reads well, and the message label, which during a
// flash shows the warning above the progress bar, never runs under the bar
// or the buttons.

#include "support/testmain.h"

#include "app/textcatalogue.h"
#include "pages/settings/updaterepair.h"
#include "platform/desktop/fonts.h"
#include "support/textfit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <memory>

class TestUpdateRepairTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The stand-in fonts the program installs at start-up.
        fonts::installSubstitutions();
        loadTextCatalogue();
    }
    void messagesFit_data();
    void messagesFit();
};

void TestUpdateRepairTexts::messagesFit_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("entry");
    const NoticeTexts &texts = UpDateRepair::texts();
    for (int language : {0, 1, 2})
        for (int e = 0; e < texts.size(); ++e)
            QTest::addRow("%s %s, language %d", texts.at(e).widget, texts.at(e).key, language) << language << e;
}

void TestUpdateRepairTexts::messagesFit()
{
    QFETCH(int, language);
    QFETCH(int, entry);

    UpDateRepair dialog;
    dialog.SlotAllLanguage(language);
    const NoticeText &listed = UpDateRepair::texts().at(entry);
    const QString text = listed.text(language);
    QVERIFY2(!text.isEmpty(), listed.key);
    QWidget *shown = dialog.findChild<QWidget *>(QLatin1String(listed.widget));
    QVERIFY2(shown, listed.widget);
    QString problem;
    if (auto *label = qobject_cast<QLabel *>(shown))
        problem = textfit::problem(label, text);
    else
        problem = textfit::misfit(qobject_cast<QAbstractButton *>(shown), text);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Nothing below or above the labels overlaps them.
    const QRect notice = dialog.findChild<QLabel *>(QStringLiteral("ToolText"))->geometry();
    const QRect message = dialog.findChild<QLabel *>(QStringLiteral("ToolText_2"))->geometry();
    const QRect bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar_2"))->geometry();
    const QRect buttons = dialog.findChild<QToolButton *>(QStringLiteral("NewHong_2"))->geometry();
    QVERIFY(!notice.intersects(message));
    QVERIFY(!message.intersects(bar));
    QVERIFY(!bar.intersects(buttons));
}

VELMORAX_TEST_MAIN(TestUpdateRepairTexts)
#include "tst_updaterepairtexts.moc"
