// Slots that do nothing, named after a control of their page's form: the
// form connects each to its control when it is built. (A slot named after a
// control the form does not hold only makes Qt warn at start, which the test
// main fails on.)

#include "app/textcatalogue.h"
#include "pages/lighting/lamplight.h"
#include "pages/macro/macro.h"
#include "support/macrofixture.h"
#include "support/testmain.h"

#include <QtTest>

#include <memory>

class FormSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quietSlotsMeetTheirControls_data();
    void quietSlotsMeetTheirControls();
};

void FormSlotsTest::initTestCase()
{
    macrotest::useEnglish();
    QVERIFY(macrotest::emptyFolder());
}

void FormSlotsTest::quietSlotsMeetTheirControls_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("signal");

    // The lighting page's slots meet the mouse light panel's controls.
    QTest::newRow("light number box") << "LampLight"
                                      << "LightSpinBox_2"
                                      << "valueChanged(int)";
    QTest::newRow("speed number box") << "LampLight"
                                      << "SpeedSpinBox_2"
                                      << "valueChanged(int)";
    QTest::newRow("mode text") << "LampLight"
                               << "LightMod"
                               << "editTextChanged(QString)";
    QTest::newRow("mode activated") << "LampLight"
                                    << "LightMod"
                                    << "activated(int)";
    QTest::newRow("scroll bar") << "LampLight"
                                << "verticalScrollBar"
                                << "valueChanged(int)";
    QTest::newRow("repeat count edited") << "Macro"
                                         << "NumberEdit"
                                         << "editingFinished()";
    QTest::newRow("until released") << "Macro"
                                    << "ReUntilLoose"
                                    << "released()";
    QTest::newRow("until clicked") << "Macro"
                                   << "ReUntilClick"
                                   << "released()";
    QTest::newRow("counted") << "Macro"
                             << "ReNumber"
                             << "released()";
    QTest::newRow("automatic delay") << "Macro"
                                     << "AutoInsertDelay"
                                     << "released()";
}

void FormSlotsTest::quietSlotsMeetTheirControls()
{
    QFETCH(QString, page);
    QFETCH(QString, control);
    QFETCH(QString, signal);

    std::unique_ptr<QWidget> w;
    if (page == QLatin1String("LampLight"))
        w.reset(new LampLight);
    else
        w.reset(new Macro);
    QObject *sender = w->findChild<QObject *>(control);
    QVERIFY(sender);
    const QString name = signal.left(signal.indexOf(QLatin1Char('(')));
    const QString arguments = signal.mid(signal.indexOf(QLatin1Char('(')));
    // SIGNAL() and SLOT() spelt out: a disconnect succeeds only where the
    // form made the connection.
    const QByteArray signalCode = "2" + signal.toLatin1();
    const QByteArray slotCode = "1on_" + control.toLatin1() + '_' + name.toLatin1() + arguments.toLatin1();
    QVERIFY2(QObject::disconnect(sender, signalCode.constData(), w.get(), slotCode.constData()), slotCode.constData());
}

VELMORAX_TEST_MAIN(FormSlotsTest)
#include "tst_formslots.moc"
