// The test main's check for lost connections: it must recognise the
// warnings Qt really prints when a connection or queued call fails, and
// nothing else; and a notice's warning that it shows a text it does not
// list.
#include "support/testmain.h"

#include <QObject>
#include <QThread>

// Calls the two classifiers on literal strings only. No real warning is emitted, so none of these
// cases trips the checking handler.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a message in the form Qt prints it with whether isConnectionWarning must flag
    // it. The last two rows are ordinary warnings that must pass.
    void recognisesQtsOwnWarnings_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("lost");
        QTest::newRow("no such signal")
            << "QObject::connect: No such signal PostMsg::SigNone(int) in shell/dialogmain.cpp:80" << true;
        QTest::newRow("no such slot") << "QObject::connect: No such slot Dialog::SlotNone(int)" << true;
        // This message spans two lines. The marker is found by a substring search, so the newline
        // does not hide it.
        QTest::newRow("queued record") << "QObject::connect: Cannot queue arguments of type 'FlashDataMap'\n"
                                          "(Make sure 'FlashDataMap' is registered using qRegisterMetaType().)"
                                       << true;
        QTest::newRow("blocking call on its own thread")
            << "Qt: Dead lock detected while activating a BlockingQueuedConnection: Sender is PostMsg(0x1), "
               "receiver is Sensor(0x2)"
            << true;
        QTest::newRow("invoke") << "QMetaObject::invokeMethod: No such method Dispatcher::drainAll()" << true;
        QTest::newRow("null sender") << "QObject::connect(QTimer, Unknown): invalid nullptr parameter" << true;
        QTest::newRow("slot without its control")
            << "QMetaObject::connectSlotsByName: No matching signal for on_pushButton_clicked()" << true;
        QTest::newRow("ordinary warning") << "QStandardPaths: XDG_RUNTIME_DIR not set" << false;
        QTest::newRow("font warning") << "QFont::setPointSizeF: Point size <= 0 (0.000000)" << false;
    }
    void recognisesQtsOwnWarnings()
    {
        QFETCH(QString, message);
        QFETCH(bool, lost);
        QCOMPARE(velmoraxtest::isConnectionWarning(message), lost);
        // Each row must also be rejected as a notice warning, so the two checks never claim the
        // same message.
        QVERIFY(!velmoraxtest::isUnlistedNoticeText(message));
    }

    void recognisesUnlistedNoticeTexts()
    {
        QVERIFY(velmoraxtest::isUnlistedNoticeText(
            QStringLiteral("Notice text not listed: UpDateWarning shows \"Saved\" in label")));
        QVERIFY(velmoraxtest::isUnlistedNoticeText(QStringLiteral("Notice text not listed: key \"NoSuchKey\"")));
        // The match is made only at the start of the message. A similar phrase after another
        // prefix must therefore be refused.
        QVERIFY(!velmoraxtest::isUnlistedNoticeText(QStringLiteral("QLabel: text not listed")));
    }
};

// Only a core application is created, since nothing here needs widgets. main still runs through
// velmoraxtest::exec and its handler.
VELMORAX_TEST_GUILESS_MAIN(TestMain)
#include "tst_testmain.moc"
